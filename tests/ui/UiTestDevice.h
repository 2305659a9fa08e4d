#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/TestDevice.h"

// A test device with the given screen, reopened so the description counts,
// and the stock folders the launcher and the pages look into.
class UiTestDevice : public TestDevice {
 public:
  explicit UiTestDevice(int nWidth = 240, int nHeight = 320, int nOrientation = 0) {
    std::ofstream(Folder() / platform::host::DeviceFolder::kDescriptionFile)
        << "[screen]\nwidth = " << nWidth << "\nheight = " << nHeight << "\norientation = " << nOrientation << "\n";
    for (const char* folder : {"Windows/Start Menu/Programs", "Program Files/Klemmick"})
      std::filesystem::create_directories(StorePath(folder));
    Open();
  }
};

// Runs the event loop until the condition holds (or a generous limit passes,
// so a broken condition fails the test instead of hanging it).
inline bool ProcessEventsUntil(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}
