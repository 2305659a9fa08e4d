#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <vector>

// A bar chart with a value axis, drawn into an off-screen surface: one
// bar per point, grouped by series, with labels above and below.
class CChartCtrl : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTypeBar = 2;
  static constexpr int kAutoGroupWidth = -1;
  static constexpr double kAuto = -1.0;

  struct DataPoint {
    double dValue;
    QString strAbove;
    QString strBelow;
  };

  explicit CChartCtrl(QWidget* pParent = nullptr);

  // false when the off-screen surface cannot be made: the control then
  // paints itself red, which is all its owner could do about it.
  bool CreateSurface();
  void ReleaseSurface();
  bool HasSurface() const { return m_bSurfaceReady; }

  void SetLabelStyle(const QColor& textColour, bool bCentreLabels);
  void SetAxis(double dMaximum, double dStep, int nDecimals, const QString& prefix, const QString& suffix,
               const QColor& gridColour, bool bSkipZero);
  void SetType(int nType);
  void SetSeries(int nCount);
  void SetGroupWidth(int nPixels);
  void SetDataValid(bool bValid);
  void AddPoint(const QString& above, const QString& below, double dValue);
  // Empties the points and restores every default.
  void Reset();
  // Marks the data valid, draws the surface and repaints.
  void Update();

  const std::vector<DataPoint>& Points() const { return m_points; }
  // The bar of point i as last laid out: x and width (for the page's tests).
  int BarWidth() const { return m_nBarWidth; }
  int BarLeft(int nGroup, int nSeries) const;
  static QColor PaletteColour(int nIndex);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Plot {
    int left, top, right, bottom;  // right and bottom exclusive
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
  };

  void DrawControl();
  Plot PlotArea() const;
  double Maximum() const;
  void DrawAxis(QPainter& painter, const Plot& plot, double dMaximum);
  void DrawBars(QPainter& painter, const Plot& plot, double dMaximum);
  void DrawLabelAbove(QPainter& painter, const Plot& plot, const QString& text, int x, int nTop);
  QString AxisLabel(double v) const;

  // Everything that Reset restores.
  struct Style {
    int nType = kTypeBar;
    int nGroupWidth = kAutoGroupWidth;
    int nSeries = 1;
    double dAxisMaximum = kAuto;
    double dAxisStep = kAuto;
    int nDecimals = 0;
    QString strPrefix;
    QString strSuffix;
    QColor gridColour{255, 255, 255};
    bool bSkipZero = true;
    QColor labelColour{0, 0, 0};
    bool bCentreLabels = true;
    bool bDrawAxisLabels = true;
    bool bDrawBelowLabels = true;
    bool bDrawAboveLabels = true;
    bool bDataValid = false;
  };

  std::vector<DataPoint> m_points;
  Style m_style;
  bool m_bSurfaceReady = false;
  QImage m_surface;

  int m_nBarWidth = 0;
  int m_nBarOffset = 0;
  int m_nLaidOutGroupWidth = 0;
  int m_nPlotLeft = 0;
};
