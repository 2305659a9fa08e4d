#include "ui/controls/CDeviceStyle.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionComplex>

#include "ui/controls/ControlScale.h"
#include "ui/controls/ScreenBounds.h"

namespace {

// Set on a menu once it keeps itself on the screen (a widget is polished
// again when its style changes).
constexpr const char* kOnScreenProperty = "klemmickOnScreen";

// Keeps a menu on the emulated screen as it is shown; a menu of the menu
// bar at the screen's foot opens above the bar.
class CMenuOnScreen : public QObject {
 public:
  explicit CMenuOnScreen(QMenu* pMenu) : QObject(pMenu) { pMenu->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    if (pEvent->type() != QEvent::Show) return false;
    auto* pMenu = static_cast<QMenu*>(pWatched);
    const QRect screen = ScreenBounds::DeviceScreenRect(pMenu);
    QPoint position = pMenu->pos();
    auto* pBar = qobject_cast<QMenuBar*>(pMenu->parentWidget());
    if (pBar && position.y() + pMenu->height() > screen.bottom() + 1)
      position.setY(pBar->mapToGlobal(QPoint(0, 0)).y() - pMenu->height());
    pMenu->move(ScreenBounds::KeepOnScreen(screen, pMenu->size(), position));
    return false;
  }
};

bool IsStyleSized(QStyle::PixelMetric metric) {
  switch (metric) {
    case QStyle::PM_IndicatorWidth:
    case QStyle::PM_IndicatorHeight:
    case QStyle::PM_ExclusiveIndicatorWidth:
    case QStyle::PM_ExclusiveIndicatorHeight:
    case QStyle::PM_CheckBoxLabelSpacing:
    case QStyle::PM_RadioButtonLabelSpacing:
    case QStyle::PM_ScrollBarExtent:
    case QStyle::PM_ScrollBarSliderMin:
    case QStyle::PM_SmallIconSize:
    case QStyle::PM_MenuHMargin:
    case QStyle::PM_MenuVMargin:
    case QStyle::PM_MenuBarItemSpacing:
    case QStyle::PM_MenuBarHMargin:
    case QStyle::PM_MenuBarVMargin:
    case QStyle::PM_MenuScrollerHeight:
    case QStyle::PM_TabBarScrollButtonWidth:
    case QStyle::PM_TabBarTabHSpace:
    case QStyle::PM_TabBarTabVSpace:
      return true;
    default:
      return false;
  }
}

// The base style draws its arrows as large as the dots per inch of the
// option's font metrics say: on a high-resolution screen the copy says
// twice the screen's.
template <typename Option>
Option WithDoubledDpi(const Option& option, const QWidget* pWidget) {
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_RGB32);
    const int nDotsPerMeter = qRound(2 * QFontMetrics(QApplication::font()).fontDpi() / 0.0254);
    image.setDotsPerMeterX(nDotsPerMeter);
    image.setDotsPerMeterY(nDotsPerMeter);
    return image;
  }();
  Option copy(option);
  copy.fontMetrics = QFontMetrics(pWidget ? pWidget->font() : QApplication::font(), &device);
  return copy;
}

bool IsArrow(QStyle::PrimitiveElement element) {
  return element == QStyle::PE_IndicatorArrowUp || element == QStyle::PE_IndicatorArrowDown ||
         element == QStyle::PE_IndicatorArrowLeft || element == QStyle::PE_IndicatorArrowRight;
}

}  // namespace

CDeviceStyle::CDeviceStyle() : QProxyStyle(QApplication::style()->name()) {}

void CDeviceStyle::Install() {
  if (qobject_cast<CDeviceStyle*>(QApplication::style())) return;
  QApplication::setStyle(new CDeviceStyle);
}

int CDeviceStyle::pixelMetric(PixelMetric metric, const QStyleOption* pOption, const QWidget* pWidget) const {
  const int nValue = QProxyStyle::pixelMetric(metric, pOption, pWidget);
  return IsStyleSized(metric) ? CControlScale::Scaled(nValue) : nValue;
}

// The combo box's arrow button is as wide again, taken from its text field.
QRect CDeviceStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* pOption, SubControl subControl,
                                   const QWidget* pWidget) const {
  QRect rect = QProxyStyle::subControlRect(control, pOption, subControl, pWidget);
  if (control != CC_ComboBox || !CControlScale::IsHighResolution()) return rect;
  const int nArrow = QProxyStyle::subControlRect(control, pOption, SC_ComboBoxArrow, pWidget).width();
  if (subControl == SC_ComboBoxArrow) rect.setLeft(rect.left() - nArrow);
  if (subControl == SC_ComboBoxEditField) rect.setRight(rect.right() - nArrow);
  return rect;
}

void CDeviceStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* pOption, QPainter* pPainter,
                                      const QWidget* pWidget) const {
  if (CControlScale::IsHighResolution()) {
    if (const auto* pCombo = qstyleoption_cast<const QStyleOptionComboBox*>(pOption)) {
      const QStyleOptionComboBox combo = WithDoubledDpi(*pCombo, pWidget);
      QProxyStyle::drawComplexControl(control, &combo, pPainter, pWidget);
      return;
    }
    if (const auto* pSlider = qstyleoption_cast<const QStyleOptionSlider*>(pOption)) {
      const QStyleOptionSlider slider = WithDoubledDpi(*pSlider, pWidget);
      QProxyStyle::drawComplexControl(control, &slider, pPainter, pWidget);
      return;
    }
  }
  QProxyStyle::drawComplexControl(control, pOption, pPainter, pWidget);
}

void CDeviceStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* pOption, QPainter* pPainter,
                                 const QWidget* pWidget) const {
  if (CControlScale::IsHighResolution() && pOption && IsArrow(element)) {
    const QStyleOption option = WithDoubledDpi(*pOption, pWidget);
    QProxyStyle::drawPrimitive(element, &option, pPainter, pWidget);
    return;
  }
  QProxyStyle::drawPrimitive(element, pOption, pPainter, pWidget);
}

// Menus and the menu bar draw in the application's font unless given one:
// on a high-resolution screen it is twice as high.
void CDeviceStyle::polish(QWidget* pWidget) {
  QProxyStyle::polish(pWidget);
  auto* pMenu = qobject_cast<QMenu*>(pWidget);
  if (pMenu && !pMenu->property(kOnScreenProperty).toBool()) {
    pMenu->setProperty(kOnScreenProperty, true);
    new CMenuOnScreen(pMenu);
  }
  const bool bMenuLike = qobject_cast<QMenu*>(pWidget) || qobject_cast<QMenuBar*>(pWidget);
  if (!bMenuLike || !CControlScale::IsHighResolution() || pWidget->testAttribute(Qt::WA_SetFont)) return;
  QFont font = QApplication::font(pWidget);
  font.setPixelSize(2 * QFontInfo(font).pixelSize());
  pWidget->setFont(font);
}
