/*
 * Draws a bar chart into an off-screen image and copies that image to the widget when Qt asks for
 * a paint. The setters and AddPoint() only store style and data; Update() turns them into a
 * picture, and a resize redraws it at the new size. CreateSurface() must have succeeded first, or
 * nothing is drawn and the widget shows a plain warning colour. DrawBars() lays out the groups and
 * stores the measures that BarLeft() and the labels rely on.
 */
#include "ui/controls/CChartCtrl.h"

#include <QPainter>

#include <algorithm>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "ui/controls/ControlScale.h"
#include "ui/controls/DrawHelpers.h"
#include "ui/controls/FontCache.h"

namespace {

const QColor kSurfaceColour(255, 255, 255);
const QColor kPlotColour(128, 128, 128);
const QColor kNoSurfaceColour(255, 0, 0);
const QColor kBarHighlight(240, 240, 240);
const QColor kAboveLabelColour(255, 255, 255);
constexpr int kMargin = 5;           // scaled
constexpr int kAxisLabelWidth = 40;  // scaled
constexpr int kBelowLabelHeight = 12;  // scaled
constexpr int kLabelGap = 2;
constexpr int kMinRaisedHeight = 3;
constexpr int kSingleSeriesBarPercent = 70;
constexpr int kBelowLabelLines = 3;
// Goes with the 16 entries of kPalette: the mask wraps index 16 to 0. A change in the number of
// colours needs a matching change here.
constexpr int kPaletteMask = 15;
constexpr double kAutoStepFactor = 0.1;

const QColor kPalette[] = {
    {0, 0, 255},   {255, 0, 0},   {0, 255, 0},   {255, 0, 255}, {255, 255, 0},   {0, 255, 255},
    {128, 0, 255}, {0, 128, 255}, {255, 128, 0}, {255, 0, 128}, {255, 128, 0},   {0, 255, 128},
    {0, 128, 128}, {255, 128, 128}, {0, 0, 0},   {128, 255, 128},
};

void UseFont(QPainter& painter, uint32_t dwPackedFont) {
  // If the cache has no such font, the painter keeps the one it has, so text is still drawn.
  if (const QFont* pFont = GetCachedFont(dwPackedFont)) painter.setFont(*pFont);
}

// A one-pixel black outline on the border pixels of rect.
void DrawBorder(QPainter& painter, const QRect& rect) {
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(Qt::NoBrush);
  // With a one-pixel pen, drawRect() covers one pixel more than the width and height; taking one
  // off each keeps the outline inside rect.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

}  // namespace

// Tells Qt not to clear the background before a paint, so paintEvent() has to cover the whole
// widget itself.
CChartCtrl::CChartCtrl(QWidget* pParent) : QWidget(pParent) { setAttribute(Qt::WA_OpaquePaintEvent); }

bool CChartCtrl::CreateSurface() {
  // The new image has no defined content, so a drawing pass must follow before it is shown. A
  // widget of empty size gives a null image, and the result is false.
  m_surface = QImage(size(), QImage::Format_RGB32);
  m_bSurfaceReady = !m_surface.isNull();
  return m_bSurfaceReady;
}

void CChartCtrl::ReleaseSurface() {
  m_surface = QImage();
  m_bSurfaceReady = false;
}

void CChartCtrl::SetLabelStyle(const QColor& textColour, bool bCentreLabels) {
  m_style.labelColour = textColour;
  m_style.bCentreLabels = bCentreLabels;
}

// kAuto as maximum takes the largest value of the points; kAuto as step takes a tenth of the
// maximum.
void CChartCtrl::SetAxis(double dMaximum, double dStep, int nDecimals, const QString& prefix, const QString& suffix,
                         const QColor& gridColour, bool bSkipZero) {
  m_style.dAxisMaximum = dMaximum;
  m_style.dAxisStep = dStep;
  m_style.nDecimals = nDecimals;
  m_style.strPrefix = prefix;
  m_style.strSuffix = suffix;
  m_style.gridColour = gridColour;
  m_style.bSkipZero = bSkipZero;
}

void CChartCtrl::SetType(int nType) { m_style.nType = nType; }
void CChartCtrl::SetSeries(int nCount) { m_style.nSeries = nCount; }
void CChartCtrl::SetGroupWidth(int nPixels) { m_style.nGroupWidth = nPixels; }
void CChartCtrl::SetDataValid(bool bValid) { m_style.bDataValid = bValid; }

// Order decides the place of a point: with two series, points 0 and 1 form the first group and 2
// and 3 the second. Add the values of one group one after another.
void CChartCtrl::AddPoint(const QString& above, const QString& below, double dValue) {
  m_points.push_back({dValue, above, below});
}

// The style goes back to its defaults along with the points, so axis, series and labels must be
// set again. The picture already drawn stays until the next drawing pass.
void CChartCtrl::Reset() {
  m_points.clear();
  m_style = Style();
}

void CChartCtrl::Update() {
  // Overrides an earlier SetDataValid(false); that setting matters only to a redraw caused by a
  // resize.
  m_style.bDataValid = true;
  DrawControl();
  update();
}

QColor CChartCtrl::PaletteColour(int nIndex) { return kPalette[nIndex & kPaletteMask]; }

int CChartCtrl::BarLeft(int nGroup, int nSeries) const {
  // Uses the measures of the last DrawBars() pass. With groups 60 wide and two series, bars are 20
  // wide and the offset is 10, so the second bar of the second group starts 60 + 10 + 20 = 90
  // right of the plot's edge.
  return m_nPlotLeft + nGroup * m_nLaidOutGroupWidth + m_nBarOffset + nSeries * m_nBarWidth;
}

void CChartCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A resize replaces a surface but does not create the first one; that is left to
  // CreateSurface().
  if (!m_bSurfaceReady) return;
  CreateSurface();
  DrawControl();
}

void CChartCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_bSurfaceReady) {
    painter.drawImage(0, 0, m_surface);
  } else {
    painter.fillRect(rect(), kNoSurfaceColour);
  }
}

CChartCtrl::Plot CChartCtrl::PlotArea() const {
  const int m = CControlScale::Scaled(kMargin);
  Plot plot{m, m, width() - m, height() - m};
  // Makes room for the axis labels on the left and the group labels below. If scaling leaves the
  // values unchanged, a 300 by 200 widget gets a plot from 45 to 295 across and from 5 to 183
  // down.
  plot.left += CControlScale::Scaled(kAxisLabelWidth);
  plot.bottom -= CControlScale::Scaled(kBelowLabelHeight);
  return plot;
}

double CChartCtrl::Maximum() const {
  if (m_style.dAxisMaximum != kAuto) return m_style.dAxisMaximum;
  // Starting from 0 means that no points, or only negative ones, give 0, for which neither axis
  // nor bars are drawn.
  double dMax = 0;
  for (const DataPoint& point : m_points) dMax = std::max(dMax, point.dValue);
  return dMax;
}

void CChartCtrl::DrawControl() {
  LogInfo("CChartCtrl::DrawControl()...");
  if (m_bSurfaceReady) {
    QPainter painter(&m_surface);
    painter.fillRect(rect(), kSurfaceColour);
    DrawBorder(painter, rect());
    const Plot plot = PlotArea();
    const QRect plotRect(plot.left, plot.top, plot.Width(), plot.Height());
    painter.fillRect(plotRect, kPlotColour);
    DrawBorder(painter, plotRect);
    // Frame and empty plot are drawn in either case; only the bars and axis depend on valid data
    // and the bar type.
    if (m_style.bDataValid && m_style.nType == kTypeBar) DrawBars(painter, plot, Maximum());
  }
  LogInfo("CChartCtrl::DrawControl()");
}

void CChartCtrl::DrawBars(QPainter& painter, const Plot& plot, double dMaximum) {
  // Without points or series there are no groups to lay out.
  const int nGroups = m_style.nSeries >= 1 ? static_cast<int>(m_points.size()) / m_style.nSeries : 0;
  // The division drops an incomplete last group: 7 points in 3 series make 2 groups, and the
  // seventh point is not shown.
  if (nGroups == 0) return;
  const int nGroupWidth = m_style.nGroupWidth == kAutoGroupWidth ? plot.Width() / nGroups : m_style.nGroupWidth;
  m_nLaidOutGroupWidth = nGroupWidth;
  m_nPlotLeft = plot.left;
  // A single series fills 70 percent of its group: 42 of 60 pixels, with 9 on each side. Several
  // series share the group with one spare bar width, which becomes the gap: two series in 60
  // pixels get 20 each and 10 on each side.
  m_nBarWidth =
      m_style.nSeries == 1 ? nGroupWidth * kSingleSeriesBarPercent / 100 : nGroupWidth / (m_style.nSeries + 1);
  m_nBarOffset = (nGroupWidth - m_style.nSeries * m_nBarWidth) / 2;
  // Comes before the bars so that they cover the grid lines.
  DrawAxis(painter, plot, dMaximum);
  // The bar heights below are divided by the maximum.
  if (dMaximum <= 0) return;

  for (int g = 0; g < nGroups; ++g) {
    for (int s = 0; s < m_style.nSeries; ++s) {
      const DataPoint& point = m_points[g * m_style.nSeries + s];
      const int x = BarLeft(g, s);
      // A value above the axis maximum stops at the top of the plot.
      const int nTop = std::max(plot.top, static_cast<int>(plot.bottom - point.dValue * plot.Height() / dMaximum));
      // In a plot 178 high with its bottom at 183, a value of 25 with maximum 100 gives 183 -
      // 44.5, cut to a top of 138 and a height of 45.
      const QRect bar(x, nTop, m_nBarWidth, plot.bottom - nTop);
      // With several series the colour marks the series and repeats in each group; with one series
      // each group gets its own.
      const QColor colour = PaletteColour(m_style.nSeries > 1 ? s : g);
      // A bar of one or two pixels has no room for raised edges, so it is drawn flat-edged with a
      // gradient.
      if (bar.height() >= kMinRaisedHeight) {
        DrawRaisedBar(painter, bar, false, colour, kBarHighlight, kOpenNone);
      } else {
        DrawGradientBar(painter, bar, false, colour);
      }
      if (m_style.bDrawAboveLabels) DrawLabelAbove(painter, plot, point.strAbove, x, nTop);
    }
    if (m_style.bDrawBelowLabels) {
      UseFont(painter, CControlScale::IsHighResolution() ? kFont7 : kFont6);
      painter.setPen(m_style.labelColour);
      const int nTextHeight = painter.fontMetrics().height();
      // The label is held to its group's width and to three lines of text, and it comes from the
      // first point of the group; texts below the other points are not drawn.
      const QRect area(plot.left + g * nGroupWidth, plot.bottom, nGroupWidth, kBelowLabelLines * nTextHeight + 1);
      painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_points[g * m_style.nSeries].strBelow);
    }
  }
}

// Writes text upwards from just above the bar, inside the bar's column.
void CChartCtrl::DrawLabelAbove(QPainter& painter, const Plot& plot, const QString& text, int x, int nTop) {
  const int nClipTop = plot.top + kLabelGap;
  const int nClipBottom = nTop - kLabelGap;
  // Leaves out the label when no room remains between the two gaps, that is, when the bar's top is
  // within 4 pixels of the plot's top.
  if (text.isEmpty() || nClipBottom <= nClipTop) return;
  // The clip, the shifted origin and the rotation must not reach the next bar, so the painter's
  // state is restored at the end.
  painter.save();
  UseFont(painter, kFontRotated6);
  painter.setPen(kAboveLabelColour);
  // Set before the rotation, so it is in surface coordinates. A text too long for the space is cut
  // off at the top.
  painter.setClipRect(QRect(x, nClipTop, m_nBarWidth, nClipBottom - nClipTop));
  const int nTextHeight = painter.fontMetrics().height();
  // After the turn by -90 degrees the text runs upwards from this point and its line height
  // extends to the right, so half the spare bar width centres it.
  painter.translate(x + (m_nBarWidth - nTextHeight) / 2, nClipBottom);
  painter.rotate(-90);
  painter.drawText(QRect(0, 0, painter.fontMetrics().horizontalAdvance(text) + 1, nTextHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  painter.restore();
}

QString CChartCtrl::AxisLabel(double v) const {
  static const char* const kFormats[] = {"%s%.0f%s", "%s%.1f%s", "%s%.2f%s", "%s%.3f%s", "%s%.4f%s"};
  // The number of decimals is also the index into kFormats; a value outside 1 to 4 falls back to
  // no decimals. With 2 decimals and the suffix "%", 12.5 becomes "12.50%".
  const bool bKnown = m_style.nDecimals >= 1 && m_style.nDecimals <= 4;
  const std::string text =
      FormatText(kFormats[bKnown ? m_style.nDecimals : 0], m_style.strPrefix.toStdString(), v, m_style.strSuffix.toStdString());
  return QString::fromStdString(text);
}

void CChartCtrl::DrawAxis(QPainter& painter, const Plot& plot, double dMaximum) {
  const double dStep = m_style.dAxisStep == kAuto ? dMaximum * kAutoStepFactor : m_style.dAxisStep;
  // A step that does not advance would never reach the maximum.
  if (dMaximum <= 0 || dStep <= 0) return;
  UseFont(painter, CControlScale::IsHighResolution() ? kFontBold7 : kFontBold6);
  const int nTextHeight = painter.fontMetrics().height();
  for (int k = 0;; ++k) {
    // Multiplying afresh keeps rounding errors from adding up as repeated addition would.
    const double v = k * dStep;
    // The maximum itself gets no line or label: maximum 100 with step 25 gives 0, 25, 50 and 75.
    if (v >= dMaximum) break;
    const int y = static_cast<int>(plot.bottom - plot.Height() * v / dMaximum);
    // Skips only the grid line at zero; its label is still drawn.
    if (!(v == 0 && m_style.bSkipZero)) {
      painter.setPen(QPen(m_style.gridColour, 1, Qt::DashLine));
      // The ends stay one pixel inside the plot's border so that the dashes do not overwrite it.
      painter.drawLine(plot.left + 1, y, plot.right - 2, y);
    }
    if (!m_style.bDrawAxisLabels) continue;
    const QString label = AxisLabel(v);
    const int nTextWidth = painter.fontMetrics().horizontalAdvance(label);
    // The label is either centred on its grid line or stands with its lower edge on it.
    const int nTop = m_style.bCentreLabels ? y - nTextHeight / 2 : y - nTextHeight;
    painter.setPen(m_style.labelColour);
    painter.drawText(QRect(plot.left - kLabelGap - nTextWidth, nTop, nTextWidth, nTextHeight),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, label);
  }
}
