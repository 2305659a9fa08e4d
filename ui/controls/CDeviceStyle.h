#pragma once

#include <QProxyStyle>

// The look of the common controls on the device's screen: on a
// high-resolution screen the parts the style draws by its own pixel sizes
// (check boxes, radio buttons, scroll bars, menus and the menu bar, the
// arrows of combo boxes and tab bars) are doubled, as every pixel constant
// of the program's own controls is. Pop-up menus stay on the emulated
// screen.
class CDeviceStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // Makes the device style the application's (once; later calls do nothing).
  static void Install();

  int pixelMetric(PixelMetric metric, const QStyleOption* pOption = nullptr,
                  const QWidget* pWidget = nullptr) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* pOption, SubControl subControl,
                       const QWidget* pWidget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* pOption, QPainter* pPainter,
                          const QWidget* pWidget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* pOption, QPainter* pPainter,
                     const QWidget* pWidget = nullptr) const override;
  void polish(QWidget* pWidget) override;
  using QProxyStyle::polish;

 private:
  CDeviceStyle();
};
