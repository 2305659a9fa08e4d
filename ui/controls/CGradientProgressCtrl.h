#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>

// The progress bar of every work page. It draws a raised empty bar and a
// sunken filled part, the percentage (or its own text) in the middle, and
// an estimate of the remaining and the elapsed or total time.
class CGradientProgressCtrl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int64_t kUnknownTime = -1;

  explicit CGradientProgressCtrl(QWidget* pParent = nullptr);

  // The usual progress-bar operations.
  void SetRange(int16_t nLower, int16_t nUpper);
  void SetRange32(int nLower, int nUpper);
  void GetRange(int* pLower, int* pUpper) const;
  int SetPos(int nPos);  // returns the previous position
  int GetPos() const { return m_nPos; }
  int StepIt();                // position + step; returns the previous position
  int OffsetPos(int nDelta);   // returns the previous position
  int SetStep(int nStep);      // returns the previous step
  void SetVertical(bool bVertical);

  // Each returns the previous colour; an invalid colour is "default".
  QColor SetBarColor(const QColor& colour);
  QColor SetBkColor(const QColor& colour);
  QColor SetTextColor(const QColor& colour);
  void SetShadowColors(const QColor& empty, const QColor& filled);

  void ShowText(bool bShow);
  void SetWindowText(const QString& text);
  const QString& GetWindowText() const { return m_strText; }
  void ResetStartTime();
  void ShowStatus(bool bShow);
  void ReloadSettings();

  // Fills elapsed, remaining and total time from the tick count.
  void EstimateTime();
  int64_t GetElapsedTime() const { return m_nElapsed; }
  int64_t GetRemainingTime() const { return m_nRemaining; }
  int64_t GetTotalTime() const { return m_nTotal; }
  // The status texts of the last estimate ("" while there is none).
  QString GetRemainingText() const;
  QString GetTimeText() const;

  // "N/A", "%d seconds", "%d minutes", "%d hours, %d minutes",
  // "%d days, %d hours"; the progress form gives "N/A" beyond 5 days.
  static std::string FormatDuration(int64_t nMilliseconds);
  static std::string FormatProgressDuration(int64_t nMilliseconds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyDefaultColours();
  void CreateImages();
  double Fraction() const;
  QColor BarColour() const;
  QColor BackgroundColour() const;
  void SplitBar(const QRect& bar, double fraction, QRect* pFilled, QRect* pEmpty) const;
  void Compose(const QRect& bar, const QRect& filled, const QRect& empty, double fraction);
  void DrawTexts(QPainter& painter, const QRect& bar, const QRect& clip, double fraction, bool bFilledPart);
  void DrawShadowedText(QPainter& painter, const QRect& rect, int flags, const QString& text, const QColor& colour,
                        const QColor& shadow) const;
  void Invalidate();

  QColor m_textColour;
  int m_nPos = 0;
  int m_nStep = 1;
  int m_nUpper = 100;
  int m_nLower = 0;
  QString m_strText;
  bool m_bShowText = true;
  int m_nLastExtent = -1;
  QColor m_barColour;
  QColor m_bkColour;
  bool m_bShadow = false;
  QColor m_emptyShadowColour{0, 0, 0};
  QColor m_filledShadowColour{0, 0, 0};
  bool m_bVertical = false;

  int64_t m_nElapsed = kUnknownTime;
  int64_t m_nRemaining = kUnknownTime;
  int64_t m_nTotal = kUnknownTime;
  uint32_t m_dwStartTick = 0;

  bool m_bDirty = true;
  bool m_bImagesCreated = false;
  QImage m_composed;
  QImage m_emptyImage;
  QImage m_filledImage;

  bool PrgCtrl_Is_Gradient;
  bool PrgCtrl_Show_Status;
  bool PrgCtrl_Show_Total_Time;
};
