/*
 * Works out the device screen's global rectangle and fits pop-ups into such a rectangle.
 */
#include "ui/controls/ScreenBounds.h"

#include <QWidget>

#include <algorithm>

#include "platform/Device.h"
#include "ui/controls/ControlScale.h"

namespace ScreenBounds {

// A pop-up's window is the pop-up itself: its owner says where it belongs.
QRect DeviceScreenRect(const QWidget* pWidget) {
  const QWidget* pWindow = pWidget->window();
  // Qt::Popup contains the Qt::Window bit, so the whole mask is compared; a test for any bit would
  // also climb past ordinary windows.
  while (pWindow->parentWidget() && (pWindow->windowFlags() & Qt::Popup) == Qt::Popup)
    pWindow = pWindow->parentWidget()->window();
  uint32_t width = 0;
  uint32_t height = 0;
  platform::Device::GetScreenSize(&width, &height);
  const QPoint origin = pWindow->pos() - QPoint(0, CControlScale::Scaled(kNavigationBarHeight));
  return QRect(origin, QSize(static_cast<int>(width), static_cast<int>(height)));
}

QPoint KeepOnScreen(const QRect& screen, const QSize& size, const QPoint& wanted) {
  // The outer max wins, so a pop-up wider than the screen starts at its left edge. With the screen
  // at 0 and 480 wide, a width of 100 wanted at 420 goes to 380.
  const int x = std::max(screen.left(), std::min(wanted.x(), screen.left() + screen.width() - size.width()));
  const int y = std::max(screen.top(), std::min(wanted.y(), screen.top() + screen.height() - size.height()));
  return QPoint(x, y);
}

}  // namespace ScreenBounds
