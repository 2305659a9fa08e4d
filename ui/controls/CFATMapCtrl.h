#pragma once

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>

#include "app/IProgressSink.h"

class CFATGfx;

// Paints a volume's cluster map as a grid of cells coloured by their
// flags, with highlighted cells blinking. The model tells it through the
// progress interface when to repaint; repaints are throttled.
class CFATMapCtrl : public QWidget, public IProgressSink {
  Q_OBJECT

 public:
  static constexpr int kBlinkPeriodMs = 500;

  // Takes the map settings as they are now.
  explicit CFATMapCtrl(QWidget* pParent = nullptr);

  void Attach(CFATGfx* pModel);
  void SetNotifySink(IProgressSink* pSink) { m_pNotifySink = pSink; }
  void SetNotAvailable(bool bNotAvailable);
  void SetReady(bool bReady);
  void SetBlinking(bool bBlinking) { m_bBlinking = bBlinking; }
  void ShowHighlight(bool bShow);

  // Lays out the grid for the client size and makes the layers.
  [[nodiscard]] bool CreateImages();
  // Draws every layer, shows the map and starts blinking.
  void Start();

  // How many cells the model must have: columns x rows.
  uint32_t GetCellCount() const { return static_cast<uint32_t>(m_nColumns) * m_nRows; }
  int GetColumns() const { return m_nColumns; }
  int GetRows() const { return m_nRows; }
  int GetCellWidth() const { return m_nCellWidth; }
  const QRect& GetGridRect() const { return m_gridRect; }
  QRect CellRect(uint32_t dwCell) const;
  static QColor CellColour(uint8_t flags);

  void Refresh(bool bForce) override;
  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ComputeGrid();
  void DrawBackground();
  void DrawCells();
  void DrawHighlight();
  void DrawStatus(QPainter& painter);
  void OnBlink();

  QTimer m_blinkTimer;
  bool m_bNotAvailable = false;
  bool m_bShowHighlight = true;
  bool m_bBlinkPhase = false;
  bool m_bImagesCreated = false;
  QImage m_composed;
  QImage m_background;
  QImage m_cells;
  QImage m_highlight;
  int m_nOffsetX = 0;
  int m_nOffsetY = 0;
  int m_nColumns = 0;
  int m_nRows = 0;
  CFATGfx* m_pModel = nullptr;
  int m_nCellWidth;
  int m_nCellHeight;
  QRect m_gridRect;
  bool m_bReady = false;
  uint32_t m_dwLastRefresh = 0;
  bool m_bBlinking = true;
  IProgressSink* m_pNotifySink = nullptr;
  uint32_t FATBmp_RefreshTime;
};
