#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The emulated handheld's screen on the desktop. The launcher, and every
// page and sheet over it, sits just below the screen's navigation bar; the
// screen is the device's size from there.
namespace ScreenBounds {

// Height of the navigation bar across the screen's top, unscaled pixels.
constexpr int kNavigationBarHeight = 26;

// The screen, in global coordinates, around the window that pWidget is in
// (or that its owner chain starts from).
QRect DeviceScreenRect(const QWidget* pWidget);

// Where a pop-up of the given size shown at wanted goes so that it lies on
// the screen: moved left or up as far as it sticks out, never above or left
// of the screen.
QPoint KeepOnScreen(const QRect& screen, const QSize& size, const QPoint& wanted);

}  // namespace ScreenBounds
