#include "ui/frame/PageFrame.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QPainter>

#include "app/Cfg.h"
#include "platform/Device.h"
#include "resources/StringIds.h"
#include "ui/controls/CDeviceStyle.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/ControlScale.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"
#include "ui/frame/TextFit.h"

namespace {

struct ScreenShape {
  int nClass;
  int nWidth, nHeight;
  QRect page;  // empty: pages keep their own placement
  bool bHighResolution;
};

// Both sides must match exactly to find a row. The page rectangles leave equal strips above and
// below: 26 + 268 = 294 of 320 rows leaves 26 at the bottom too. The last row has an empty
// rectangle, so such pages are not resized.
const ScreenShape kScreenShapes[] = {
    {kScreenPortrait, 240, 320, QRect(0, 26, 240, 268), false},
    {kScreenLandscape, 320, 240, QRect(0, 26, 320, 188), false},
    {kScreenHiResPortrait, 480, 640, QRect(0, 52, 480, 536), true},
    {kScreenHiResLandscape, 640, 480, QRect(0, 52, 640, 376), true},
    {kScreenSquare, 240, 240, QRect(0, 26, 240, 188), false},
    {kScreenHiResSquare, 480, 480, QRect(), false},
};

// Base units of the dialog font: a dialog unit is a quarter of the average
// character width across and an eighth of the character height down.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// Header geometry, in unscaled pixels.
constexpr int kSeparatorY = 30;
constexpr int kSeparatorRightMargin = 36;
constexpr int kSeparatorButtonsY = 27;
constexpr int kSeparatorHighY = 83;
constexpr int kTitleBandBottom = 25;
constexpr int kSubtitleBandTop = 18;
constexpr int kTextLeft = 6;
constexpr int kSubtitleLeft = 1;
constexpr int kIconSize = 32;
constexpr int kIconMargin = 2;
constexpr int kRoleIconSize = 16;
constexpr int kShadowOffset = 1;

const QColor kShadowColour(192, 192, 192);
const QColor kTitleColour(0, 0, 156);
const QColor kSubtitleColour(255, 0, 0);

struct RoleLook {
  uint32_t nRole;
  UiIcon icon;
};

const RoleLook kRoleLooks[] = {
    {kRoleNext, UiIcon::kArrowRight},  {kRoleBack, UiIcon::kArrowLeft},   {kRoleOk, UiIcon::kCheck},
    {kRoleYes, UiIcon::kCheck},        {kRoleNo, UiIcon::kCross},         {kRoleYesToAll, UiIcon::kDoubleCheck},
    {kRoleNoToAll, UiIcon::kDoubleCross}, {kRoleCancel, UiIcon::kCross},  {kRoleClose, UiIcon::kCross},
    {kRoleRefresh, UiIcon::kRefresh},  {kRoleReport, UiIcon::kReport},    {kRoleLegend, UiIcon::kLegend},
    {kRoleDefragment, UiIcon::kBlocks}, {kRoleDelete, UiIcon::kDelete},   {kRoleIconOnly, UiIcon::kInformation},
};

const RoleLook* FindRole(uint32_t nRole) {
  for (const RoleLook& look : kRoleLooks)
    if (look.nRole == nRole) return &look;
  return nullptr;
}

// Two pixels on, two off, running from blue at the left to red at the
// right; doubled upwards on high-resolution screens.
void DrawDottedSeparator(QPainter& painter, int nY, int nLeft, int nRight) {
  // Red grows with x and blue falls: with nRight 204, x = 100 gives red 100 * 255 / 204 = 125 and
  // blue 130.
  const int nSpan = nRight;
  if (nSpan <= 0) return;
  for (int x = nLeft; x < nRight; ++x) {
    // Bit 1 of x picks the pairs, so 4 and 5 are drawn, 6 and 7 skipped. The pattern hangs on x
    // itself, so a line starting at 1 begins with a single dot.
    if (x & 2) continue;
    const int red = x * 255 / nSpan;
    painter.setPen(QColor(red, 0, 255 - red));
    painter.drawPoint(x, nY);
    if (IsHighResolution()) painter.drawPoint(x, nY - 1);
  }
}

void DrawShadowedText(QPainter& painter, const QRect& band, int nFlags, const QString& text, const QColor& colour) {
  painter.setPen(kShadowColour);
  painter.drawText(band.translated(kShadowOffset, kShadowOffset), nFlags, text);
  painter.setPen(colour);
  painter.drawText(band, nFlags, text);
}

void SetPainterFont(QPainter& painter, uint32_t dwPackedFont) {
  if (const QFont* font = GetCachedFont(dwPackedFont)) painter.setFont(*font);
}

int TextWidth(uint32_t dwPackedFont, const QString& text) {
  const QFont* font = GetCachedFont(dwPackedFont);
  // A font that cannot be had measures 0 and so counts as fitting in FitHeaderText.
  return font ? QFontMetrics(*font).horizontalAdvance(text) : 0;
}

// A header line as it is drawn in a band of nWidth pixels: in dwFont, or
// the largest smaller face down to dwSmallestFont that fits; elided in
// the smallest face when none does. Its shadow takes a pixel more.
struct FittedText {
  uint32_t dwFont;
  QString text;
};

FittedText FitHeaderText(const QString& text, uint32_t dwFont, uint32_t dwSmallestFont, int nBandWidth) {
  const int nWidth = nBandWidth - kShadowOffset;
  // Counting the packed value down lowers the size and leaves the style alone, because the size
  // sits in the lowest bits. The smallest font needs a size above 0, or the condition would hold
  // at every step.
  for (uint32_t dwTry = dwFont; (dwTry & kFontSizeMask) >= (dwSmallestFont & kFontSizeMask); --dwTry)
    if (TextWidth(dwTry, text) <= nWidth) return {dwTry, text};
  // The end of a subtitle often names the volume: keep both ends.
  const QFont* font = GetCachedFont(dwSmallestFont);
  return {dwSmallestFont, font ? QFontMetrics(*font).elidedText(text, Qt::ElideMiddle, nWidth) : text};
}

}  // namespace

int ClassifyScreen(int nWidth, int nHeight) {
  for (const ScreenShape& shape : kScreenShapes)
    if (shape.nWidth == nWidth && shape.nHeight == nHeight) return shape.nClass;
  return kScreenOther;
}

bool GetPageRect(int nScreenClass, QRect* pRect) {
  for (const ScreenShape& shape : kScreenShapes) {
    if (shape.nClass != nScreenClass || shape.page.isEmpty()) continue;
    *pRect = shape.page;
    return true;
  }
  return false;
}

int ClassifyDeviceScreen() {
  uint32_t width = 0;
  uint32_t height = 0;
  platform::Device::GetScreenSize(&width, &height);
  const int nClass = ClassifyScreen(static_cast<int>(width), static_cast<int>(height));
  bool bHighResolution = false;
  for (const ScreenShape& shape : kScreenShapes)
    if (shape.nClass == nClass) bHighResolution = shape.bHighResolution;
  CControlScale::SetHighResolution(bHighResolution);
  CDeviceStyle::Install();
  return nClass;
}

bool IsHighResolution() { return CControlScale::IsHighResolution(); }

int Scaled(int nPixels) { return CControlScale::Scaled(nPixels); }

// Each division drops its fraction before scaling: 7 units across are 7 * 6 / 4 = 10 pixels and 5
// down are 5 * 13 / 8 = 8.
QRect DialogUnitsToPixels(int nLeft, int nTop, int nWidth, int nHeight) {
  return QRect(Scaled(nLeft * kBaseUnitX / 4), Scaled(nTop * kBaseUnitY / 8), Scaled(nWidth * kBaseUnitX / 4),
               Scaled(nHeight * kBaseUnitY / 8));
}

QString ButtonRoleText(uint32_t nRole) {
  if (nRole < kRoleNext || nRole > kRoleDelete) return QString();
  return LoadQText(kStrRoleNext + (nRole - kRoleNext));
}

QPixmap ButtonRoleIcon(uint32_t nRole, bool bPressed) {
  const RoleLook* look = FindRole(nRole);
  return look ? DrawUiIcon(look->icon, Scaled(kRoleIconSize), bPressed) : QPixmap();
}

void ApplyButtonRole(QAbstractButton* pButton, uint32_t nRole, bool bKeepText) {
  if (!FindRole(nRole)) return;
  if (!bKeepText) pButton->setText(ButtonRoleText(nRole));
  const int nSize = Scaled(kRoleIconSize);
  const QPixmap normal = ButtonRoleIcon(nRole, false);
  const QPixmap pressed = ButtonRoleIcon(nRole, true);
  if (auto* flat = qobject_cast<CFlatButton*>(pButton)) {
    flat->SetIcon(pressed, nSize, nSize, normal, nSize, nSize);
    if (nRole == kRoleNext) {
      flat->SetAlign(CFlatButton::kAlignRight, false);
      flat->SetFlat(g_Cfg.controls.dwBtnIsFlat != 0, true);
    }
    return;
  }
  QIcon icon(normal);
  icon.addPixmap(pressed, QIcon::Active);
  pButton->setIcon(icon);
  pButton->setIconSize(QSize(nSize, nSize));
  if (nRole == kRoleNext) pButton->setLayoutDirection(Qt::RightToLeft);
}

// The subtitle stands flush right and may run as far left as the separator
// under it begins.
QRect HeaderSubtitleBand(int nPageWidth) {
  const int nLeft = Scaled(kSubtitleLeft);
  const int nTop = Scaled(kSubtitleBandTop);
  return QRect(nLeft, nTop, nPageWidth - Scaled(kSeparatorRightMargin) - nLeft, Scaled(kSeparatorY) - nTop);
}

QRect HeaderTitleBand(int nPageWidth) {
  const int nLeft = Scaled(kTextLeft);
  return QRect(nLeft, 0, nPageWidth - Scaled(kSeparatorRightMargin) - nLeft, Scaled(kTitleBandBottom));
}

void DrawPageHeader(QPainter& painter, int nWidth, int nHeight, const QString& title, const QString& subtitle,
                    const QPixmap& icon, int nSeparatorStyle) {
  const int nTextRight = nWidth - Scaled(kSeparatorRightMargin);
  DrawDottedSeparator(painter, Scaled(kSeparatorY), 1, nTextRight);
  if (nSeparatorStyle == kSeparatorButtons || nSeparatorStyle == kSeparatorButtonsAlt)
    DrawDottedSeparator(painter, nHeight - Scaled(kSeparatorButtonsY), 1, nWidth);
  else if (nSeparatorStyle == kSeparatorHigh)
    DrawDottedSeparator(painter, nHeight - Scaled(kSeparatorHighY), 1, nWidth);

  const QRect subtitleBand = HeaderSubtitleBand(nWidth);
  const QRect titleBand = HeaderTitleBand(nWidth);
  const FittedText fittedTitle = FitHeaderText(title, kFontBold9, kFontBold7, titleBand.width());
  SetPainterFont(painter, fittedTitle.dwFont);
  DrawShadowedText(painter, titleBand, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, fittedTitle.text,
                   kTitleColour);
  const FittedText fittedSubtitle = IsHighResolution()
                                        ? FitHeaderText(subtitle, kFont6, kFont5, subtitleBand.width())
                                        : FitHeaderText(subtitle, kFont8, kFont6, subtitleBand.width());
  SetPainterFont(painter, fittedSubtitle.dwFont);
  DrawShadowedText(painter, subtitleBand, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   fittedSubtitle.text, kSubtitleColour);

  if (!icon.isNull()) {
    const int nIcon = Scaled(kIconSize);
    painter.drawPixmap(QRect(nWidth - Scaled(kIconMargin) - nIcon, Scaled(kIconMargin), nIcon, nIcon), icon);
  }
}

void CPageFrame::RegisterTables(uint32_t dwFlags, const std::array<const PlacementRecord*, kPlacementClasses>& tables) {
  // Bit i stands for tables[i], which serves class i + 1. A clear bit drops a table registered
  // earlier: dwFlags 3 keeps the first two and empties the rest. The tables are kept by pointer
  // and must outlive the frame.
  for (int i = 0; i < kPlacementClasses; ++i) m_tables[i] = (dwFlags & (1u << i)) ? tables[i] : nullptr;
}

void CPageFrame::SetResourceTable(const PlacementRecord* pTable) { m_pResourceTable = pTable; }

// Binding places nothing by itself; a control bound after the placement waits for the next change
// of class or for ReapplyPlacement.
void CPageFrame::BindControl(uint32_t nControlID, QWidget* pControl) { m_controls[nControlID] = pControl; }

void CPageFrame::ApplyPlacement(QWidget* pPage) {
  const int nClass = ClassifyDeviceScreen();
  if (nClass == m_nLastClass) return;
  const bool bLayoutDue = m_nLastClass == kNotApplied;
  m_nLastClass = nClass;
  QRect page;
  if (GetPageRect(nClass, &page)) pPage->setFixedSize(page.size());
  // Without a table of its own the page keeps the placement of its layout,
  // given the first time and whenever the page changes its layout.
  const bool bHasTable = nClass >= kScreenPortrait && nClass <= kPlacementClasses && m_tables[nClass - 1];
  const PlacementRecord* table = bHasTable ? m_tables[nClass - 1] : bLayoutDue ? m_pResourceTable : nullptr;
  if (!table) return;
  for (const PlacementRecord* record = table; record->nControlID != 0; ++record) PlaceControl(*record);
}

void CPageFrame::ReapplyPlacement(QWidget* pPage) {
  m_nLastClass = kNotApplied;
  ApplyPlacement(pPage);
}

void CPageFrame::PlaceControl(const PlacementRecord& record) {
  auto it = m_controls.find(record.nControlID);
  if (it == m_controls.end()) return;
  QWidget* control = it->second;
  if (record.dwFlags & kPlaceHide) {
    control->hide();
    return;
  }
  control->setGeometry(DialogUnitsToPixels(record.nLeft, record.nTop, record.nWidth, record.nHeight));
  control->show();
  const uint32_t dwFont = record.dwFlags & kPlaceFontMask;
  SetControlFont(dwFont, control);
  if (record.bApplyRole)
    if (auto* button = qobject_cast<QAbstractButton*>(control))
      ApplyButtonRole(button, record.nRole, (record.dwFlags & kPlaceKeepText) != 0);
  m_fonts[record.nControlID] = dwFont;
  FitTextToControl(control, dwFont);
}

void CPageFrame::FitTexts() {
  for (const auto& [nControlID, dwFont] : m_fonts) FitTextToControl(m_controls[nControlID], dwFont);
}
