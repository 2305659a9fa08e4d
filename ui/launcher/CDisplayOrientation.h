#pragma once

#include <cstdint>

// The orientation of the emulated device's display, turned by the
// launcher's Rotate commands and kept in the device description.
class CDisplayOrientation {
 public:
  // Orientation values: 0, 90, 180 and 270 degrees.
  enum Value : uint32_t { kAngle0 = 0, kAngle90 = 1, kAngle180 = 2, kAngle270 = 4 };
  // Commands of the Rotate submenu.
  enum Command : uint32_t {
    kCmdRotateCW = 33121,
    kCmdRotateCCW = 33122,
    kCmdRotate180 = 33123,
    kCmdPortrait0 = 33124,
    kCmdLandscape90 = 33125,
    kCmdPortrait180 = 33126,
    kCmdLandscape270 = 33127,
  };

  // Rotation needs system version 4.20 or later.
  static bool IsAvailable();
  // The current value and the mask of supported values; false when the
  // display cannot be asked.
  [[nodiscard]] static bool Query(uint32_t* pCurrent, uint32_t* pSupported);
  // The value a command asks for, from the current one.
  static uint32_t Target(uint32_t nCommand, uint32_t nCurrent);
  // An unsupported value is doubled (within the three low bits) until it is
  // supported or 0.
  static uint32_t FitSupported(uint32_t nValue, uint32_t dwSupported);
  // Turns the display; false when it cannot be turned.
  [[nodiscard]] static bool Apply(uint32_t nValue);
  // Query, Target, FitSupported and Apply in one; false when nothing turned.
  [[nodiscard]] static bool Rotate(uint32_t nCommand);

  static uint32_t FromDegrees(uint32_t nDegrees);
  static uint32_t ToDegrees(uint32_t nValue);
};
