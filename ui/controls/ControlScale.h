#pragma once

// Whether the controls draw for a high-resolution screen, where every
// pixel constant of the interface is doubled ("scaled"). The page frame
// sets it from the device's screen before pages are built.
class CControlScale {
 public:
  static void SetHighResolution(bool bHighResolution);
  static bool IsHighResolution();
  // n, doubled on high-resolution screens.
  static int Scaled(int n);

 private:
  static bool s_bHighResolution;
};
