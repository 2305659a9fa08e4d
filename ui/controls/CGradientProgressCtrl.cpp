/*
 * Draws a progress bar, gradient or flat, with a centred text and optional time texts on either
 * side. Setters store a value and call Invalidate, which marks the composed image as stale and
 * asks for a repaint; changes of colour, style or size also discard the cached images. paintEvent
 * rebuilds what is missing, splits the bar at the current fraction, composes both parts and then
 * draws the texts once for each part in contrasting colours. The time estimate is refreshed during
 * painting, from the tick stored by ResetStartTime and the position reached so far.
 */
#include "ui/controls/CGradientProgressCtrl.h"

#include <QPainter>

#include <algorithm>
#include <utility>

#include "app/Cfg.h"
#include "app/FormatText.h"
#include "app/StringTable.h"
#include "platform/Clock.h"
#include "resources/StringIds.h"
#include "ui/controls/ControlScale.h"
#include "ui/controls/DrawHelpers.h"
#include "ui/controls/FontCache.h"

namespace {

const QColor kGradientBar(0, 255, 128);
const QColor kGradientBackground(224, 224, 224);
const QColor kWhite(255, 255, 255);
constexpr int kTextFormat = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
constexpr int kGradientTextInset = 3;    // scaled
constexpr int kGradientStatusMargin = 2; // scaled
constexpr int kStatusGap = 4;            // scaled, between a time text and the centred one
constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kHoursPerDay = 24;
constexpr int64_t kMaxProgressDays = 5;

// Only exactly 1 takes the singular; 0 takes the plural.
std::string Unit(int64_t n, uint32_t nSingular, uint32_t nPlural) {
  return LoadStringText(n == 1 ? nSingular : nPlural);
}

std::string Count(int64_t n, uint32_t nSingular, uint32_t nPlural) {
  return FormatText("%d %s", n, Unit(n, nSingular, nPlural));
}

// The text of a status time; nothing while no estimate exists.
QString StatusText(uint32_t nFormat, int64_t nMilliseconds) {
  if (nMilliseconds <= 0) return {};
  const std::string duration = CGradientProgressCtrl::FormatProgressDuration(nMilliseconds);
  return QString::fromStdString(FormatText(LoadStringText(nFormat), duration));
}

}  // namespace

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* pParent) : QWidget(pParent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Has to come before ApplyDefaultColours, which chooses by the gradient setting read here.
  ReloadSettings();
  ApplyDefaultColours();
  ResetStartTime();
}

// The colours stay as they are; ApplyDefaultColours is the call that selects those belonging to
// the style.
void CGradientProgressCtrl::ReloadSettings() {
  PrgCtrl_Is_Gradient = g_Cfg.controls.dwPrgCtrlIsGradient != 0;
  PrgCtrl_Show_Status = g_Cfg.controls.dwPrgCtrlShowStatus != 0;
  PrgCtrl_Show_Total_Time = g_Cfg.controls.dwPrgCtrlShowTotalTime != 0;
  m_bImagesCreated = false;
  Invalidate();
}

void CGradientProgressCtrl::ApplyDefaultColours() {
  if (PrgCtrl_Is_Gradient) {
    m_barColour = kGradientBar;
    m_bkColour = kGradientBackground;
    m_textColour = kWhite;
    m_bShadow = true;
  } else {
    // An invalid colour means "take it from the palette": BarColour, BackgroundColour and
    // DrawTexts replace it when drawing.
    m_barColour = m_bkColour = m_textColour = QColor();
    m_bShadow = false;
  }
}

void CGradientProgressCtrl::Invalidate() {
  m_bDirty = true;
  // update() only schedules a paint, so several setter calls in a row end in one repaint.
  update();
}

void CGradientProgressCtrl::SetRange(int16_t nLower, int16_t nUpper) { SetRange32(nLower, nUpper); }

void CGradientProgressCtrl::SetRange32(int nLower, int nUpper) {
  m_nLower = nLower;
  m_nUpper = nUpper;
  Invalidate();
}

void CGradientProgressCtrl::GetRange(int* pLower, int* pUpper) const {
  if (pLower) *pLower = m_nLower;
  if (pUpper) *pUpper = m_nUpper;
}

// The position is stored as given, even outside the range; Fraction limits it for drawing. In a
// range of 0 to 100, a step of 10 from 95 stores 105 and shows a full bar. StepIt and OffsetPos
// come through here and so also return the previous position.
int CGradientProgressCtrl::SetPos(int nPos) {
  const int nPrevious = m_nPos;
  m_nPos = nPos;
  if (nPos != nPrevious) Invalidate();
  return nPrevious;
}

int CGradientProgressCtrl::StepIt() { return SetPos(m_nPos + m_nStep); }

int CGradientProgressCtrl::OffsetPos(int nDelta) { return SetPos(m_nPos + nDelta); }

int CGradientProgressCtrl::SetStep(int nStep) {
  const int nPrevious = m_nStep;
  m_nStep = nStep;
  return nPrevious;
}

void CGradientProgressCtrl::SetVertical(bool bVertical) {
  m_bVertical = bVertical;
  Invalidate();
}

QColor CGradientProgressCtrl::SetBarColor(const QColor& colour) {
  const QColor previous = m_barColour;
  m_barColour = colour;
  // The full and empty bars are painted in these colours, so they have to be made anew. The text
  // colour is not part of them, and SetTextColor keeps the images.
  m_bImagesCreated = false;
  Invalidate();
  return previous;
}

QColor CGradientProgressCtrl::SetBkColor(const QColor& colour) {
  const QColor previous = m_bkColour;
  m_bkColour = colour;
  m_bImagesCreated = false;
  Invalidate();
  return previous;
}

QColor CGradientProgressCtrl::SetTextColor(const QColor& colour) {
  const QColor previous = m_textColour;
  m_textColour = colour;
  Invalidate();
  return previous;
}

void CGradientProgressCtrl::SetShadowColors(const QColor& empty, const QColor& filled) {
  m_emptyShadowColour = empty;
  m_filledShadowColour = filled;
  Invalidate();
}

void CGradientProgressCtrl::ShowText(bool bShow) {
  m_bShowText = bShow;
  Invalidate();
}

// An empty text brings the percentage back.
void CGradientProgressCtrl::SetWindowText(const QString& text) {
  if (text == m_strText) return;
  m_strText = text;
  Invalidate();
}

void CGradientProgressCtrl::ResetStartTime() { m_dwStartTick = platform::Clock::TickCount(); }

void CGradientProgressCtrl::ShowStatus(bool bShow) {
  PrgCtrl_Show_Status = bShow;
  Invalidate();
}

// Assumes the work goes on at the average speed so far. In a range of 0 to 100, position 25 after
// 10000 ms gives 10000 / 25 = 400 ms a step, a total of 40000 and 30000 remaining. The division is
// in whole milliseconds, so 10010 ms gives the same total.
void CGradientProgressCtrl::EstimateTime() {
  const uint32_t dwNow = platform::Clock::TickCount();
  m_nElapsed = m_nRemaining = m_nTotal = kUnknownTime;
  const int64_t nDone = int64_t{m_nPos} - m_nLower;
  // All three times stay unknown if the clock reads earlier than the start, if the position is 0
  // or at the upper end, or if less than one step is done.
  if (dwNow < m_dwStartTick || m_nPos == 0 || m_nPos == m_nUpper || nDone < 1) return;
  m_nElapsed = dwNow - m_dwStartTick;
  m_nTotal = (m_nElapsed / nDone) * (int64_t{m_nUpper} - m_nLower);
  m_nRemaining = m_nTotal - m_nElapsed;
}

// This text and the next reflect the last EstimateTime, which paintEvent runs while the status is
// shown.
QString CGradientProgressCtrl::GetRemainingText() const { return StatusText(kStrTimeLeft, m_nRemaining); }

QString CGradientProgressCtrl::GetTimeText() const {
  return PrgCtrl_Show_Total_Time ? StatusText(kStrTimeTotal, m_nTotal) : StatusText(kStrTimePassed, m_nElapsed);
}

// Shows at most two units and cuts off the rest: 119 s is 1 minute, 3725 s is 1 hour and 2
// minutes, 90000 s is 1 day and 1 hour.
std::string CGradientProgressCtrl::FormatDuration(int64_t nMilliseconds) {
  if (nMilliseconds == kUnknownTime) return LoadStringText(kStrNotAvailable);
  const int64_t s = nMilliseconds / kMsPerSecond;
  if (s < kSecondsPerMinute) return Count(s, kStrSecond, kStrSeconds);
  if (s < kSecondsPerHour) return Count(s / kSecondsPerMinute, kStrMinute, kStrMinutes);
  if (s < kSecondsPerDay) {
    return Count(s / kSecondsPerHour, kStrHour, kStrHours) + ", " +
           Count(s % kSecondsPerHour / kSecondsPerMinute, kStrMinute, kStrMinutes);
  }
  return Count(s / kSecondsPerDay, kStrDay, kStrDays) + ", " +
         Count(s / kSecondsPerHour % kHoursPerDay, kStrHour, kStrHours);
}

std::string CGradientProgressCtrl::FormatProgressDuration(int64_t nMilliseconds) {
  // Counts whole days, so 5 days and 23 hours is still shown, while 6 days becomes "not
  // available".
  if (nMilliseconds / kMsPerSecond / kSecondsPerDay > kMaxProgressDays) return LoadStringText(kStrNotAvailable);
  return FormatDuration(nMilliseconds);
}

void CGradientProgressCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The cached images have the old size. No repaint is requested here, because Qt repaints a
  // visible widget after a resize.
  m_bImagesCreated = false;
  m_bDirty = true;
}

QColor CGradientProgressCtrl::BarColour() const {
  return m_barColour.isValid() ? m_barColour : palette().color(QPalette::Highlight);
}

QColor CGradientProgressCtrl::BackgroundColour() const {
  return m_bkColour.isValid() ? m_bkColour : palette().color(QPalette::Base);
}

// The two full bars that an empty or a complete bar is copied from.
void CGradientProgressCtrl::CreateImages() {
  const QSize size = this->size();
  m_composed = QImage(size, QImage::Format_RGB32);
  m_emptyImage = QImage(size, QImage::Format_RGB32);
  m_filledImage = QImage(size, QImage::Format_RGB32);
  const QRect client = rect();
  QPainter empty(&m_emptyImage);
  QPainter filled(&m_filledImage);
  if (PrgCtrl_Is_Gradient) {
    DrawRaisedBar(empty, client, true, BackgroundColour(), kWhite, kOpenNone);
    DrawSunkenBar(filled, client, true, BarColour(), kWhite, kOpenNone);
  } else {
    empty.fillRect(client, BackgroundColour());
    filled.fillRect(client, BackgroundColour());
    // The flat style leaves a one-pixel border in the background colour, matching the bar
    // rectangle that paintEvent uses.
    filled.fillRect(client.adjusted(1, 1, -1, -1), BarColour());
  }
  m_bImagesCreated = true;
  // The new composed image has no defined contents yet, so Compose must not take it for current.
  m_bDirty = true;
}

// Needs an upper limit above the lower one, which paintEvent checks first. The differences are
// taken in 64 bits, as a range from -2000000000 to 2000000000 spans more than an int holds.
double CGradientProgressCtrl::Fraction() const {
  const double f = double(int64_t{m_nPos} - m_nLower) / double(int64_t{m_nUpper} - m_nLower);
  return std::clamp(f, 0.0, 1.0);
}

// The filled length is rounded down and the empty part takes the rest, so the two meet without gap
// or overlap. A bar 101 wide at 0.5 splits into 50 and 51. A vertical bar fills from the bottom:
// with height 101 from 0, the filled part starts at 51.
void CGradientProgressCtrl::SplitBar(const QRect& bar, double fraction, QRect* pFilled, QRect* pEmpty) const {
  if (m_bVertical) {
    const int nTop = bar.y() + bar.height() - static_cast<int>(bar.height() * fraction);
    *pFilled = QRect(bar.x(), nTop, bar.width(), bar.y() + bar.height() - nTop);
    *pEmpty = QRect(bar.x(), bar.y(), bar.width(), nTop - bar.y());
  } else {
    const int nWidth = static_cast<int>(bar.width() * fraction);
    *pFilled = QRect(bar.x(), bar.y(), nWidth, bar.height());
    *pEmpty = QRect(bar.x() + nWidth, bar.y(), bar.width() - nWidth, bar.height());
  }
}

void CGradientProgressCtrl::Compose(const QRect& bar, const QRect& filled, const QRect& empty, double fraction) {
  const int nExtent = m_bVertical ? filled.height() : filled.width();
  // A changed length makes the composed image stale; otherwise a repaint, such as after uncovering
  // the window, reuses it.
  if (nExtent != m_nLastExtent) m_bDirty = true;
  m_nLastExtent = nExtent;
  if (fraction >= 1.0 || fraction <= 0.0) {
    // QImage shares its data until one side is written to, so this is cheap, and later painting on
    // m_composed leaves the full and empty images untouched.
    m_composed = fraction >= 1.0 ? m_filledImage : m_emptyImage;
    m_bDirty = false;
    return;
  }
  if (!m_bDirty) return;
  QPainter painter(&m_composed);
  const bool bGradientVertical = !m_bVertical;
  if (PrgCtrl_Is_Gradient) {
    DrawSunkenBar(painter, filled, bGradientVertical, BarColour(), kWhite, kOpenRight);
    DrawRaisedBar(painter, empty, bGradientVertical, BackgroundColour(), kWhite, kOpenLeft);
  } else {
    // Restores the border first, since the two fills below stay inside it.
    painter.drawImage(0, 0, m_emptyImage);
    painter.fillRect(bar, BackgroundColour());
    painter.fillRect(filled, BarColour());
  }
  m_bDirty = false;
}

void CGradientProgressCtrl::paintEvent(QPaintEvent*) {
  if (!m_bImagesCreated) CreateImages();
  QPainter painter(this);
  // An empty or reversed range has no fraction; it shows as an empty bar without texts.
  if (m_nUpper <= m_nLower) {
    painter.drawImage(0, 0, m_emptyImage);
    return;
  }
  const QRect bar = PrgCtrl_Is_Gradient ? rect() : rect().adjusted(1, 1, -1, -1);
  const double fraction = Fraction();
  QRect filled, empty;
  SplitBar(bar, fraction, &filled, &empty);
  Compose(bar, filled, empty, fraction);
  painter.drawImage(0, 0, m_composed);
  if (!m_bShowText || m_bVertical) return;
  if (PrgCtrl_Show_Status) EstimateTime();
  // Both calls lay the texts out over the whole bar and differ in clip and colours, so a letter
  // crossing the bar's edge changes colour at that edge.
  DrawTexts(painter, bar, filled, fraction, true);
  DrawTexts(painter, bar, empty, fraction, false);
}

void CGradientProgressCtrl::DrawShadowedText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                                             const QColor& colour, const QColor& shadow) const {
  if (text.isEmpty()) return;
  // The shadow goes first so that the text lies on top of it.
  if (m_bShadow) {
    painter.setPen(shadow);
    painter.drawText(rect.translated(1, 1), flags, text);
  }
  painter.setPen(colour);
  painter.drawText(rect, flags, text);
}

// The texts of one part of the bar, clipped to that part.
void CGradientProgressCtrl::DrawTexts(QPainter& painter, const QRect& bar, const QRect& clip, double fraction,
                                      bool bFilledPart) {
  if (clip.isEmpty()) return;
  // Clip, font and pen are changed below; the second call must start from the painter's original
  // state.
  painter.save();
  painter.setClipRect(clip);
  // Without a set text colour, each part uses the other part's colour and so contrasts with its
  // own ground.
  const QColor colour =
      m_textColour.isValid() ? m_textColour : (bFilledPart ? BackgroundColour() : BarColour());
  const QColor shadow = bFilledPart ? m_filledShadowColour : m_emptyShadowColour;
  const int nInset = PrgCtrl_Is_Gradient ? CControlScale::Scaled(kGradientTextInset) : 0;
  const QRect textRect = bar.adjusted(nInset, 0, -nInset, 0);
  // The percentage is cut, not rounded: 2 of 3 shows 66%, and 100% appears only when the bar is
  // full.
  const QString text =
      m_strText.isEmpty() ? QString::fromStdString(FormatText("%d%%", static_cast<int>(fraction * 100))) : m_strText;
  if (const QFont* pFont = GetCachedFont(kFontBold7)) painter.setFont(*pFont);
  DrawShadowedText(painter, textRect, kTextFormat, text, colour, shadow);
  // Must be measured before the smaller status font is set, or the room beside the centred text
  // would come out wrong. With a status width of 200, a text of 40 and a gap of 4, each side has
  // (200 - 40) / 2 - 4 = 76 pixels.
  const int nCentreWidth = painter.fontMetrics().horizontalAdvance(text);

  if (PrgCtrl_Show_Status) {
    if (const QFont* pFont = GetCachedFont(CControlScale::IsHighResolution() ? kFont5 : kFont6)) {
      painter.setFont(*pFont);
    }
    const int nMargin = PrgCtrl_Is_Gradient ? CControlScale::Scaled(kGradientStatusMargin) : 0;
    const QRect statusRect = bar.adjusted(nMargin, 0, -nMargin, 0);
    // A time text goes only where it fits beside the centred text, never
    // over it (a narrow bar shows the percentage alone).
    const int nSideWidth = (statusRect.width() - nCentreWidth) / 2 - CControlScale::Scaled(kStatusGap);
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    // Each side is tested on its own, so one time text can appear while the other is too wide.
    const std::pair<QString, int> sides[] = {{GetRemainingText(), Qt::AlignRight}, {GetTimeText(), Qt::AlignLeft}};
    for (const auto& [status, nAlign] : sides)
      if (painter.fontMetrics().horizontalAdvance(status) <= nSideWidth)
        DrawShadowedText(painter, statusRect, flags | nAlign, status, colour, shadow);
  }
  painter.restore();
}
