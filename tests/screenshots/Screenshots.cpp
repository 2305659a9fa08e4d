// Renders the launcher, the owner-drawn controls, the settings pages, the
// pages and the message boxes to PNG files for review:
//   klemmick_screenshots [OUTPUT_FOLDER]

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/DeviceFactory.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "tests/screenshots/PageTour.h"
#include "ui/frame/MessageBoxService.h"

namespace {

namespace fs = std::filesystem;
using platform::host::DeviceDescription;
using platform::host::DeviceFolder;
using platform::host::HostDevice;

// Set once in main before the tour starts. Save has to fit the PageVisitor signature, which has no
// folder parameter, so it reads the target folder from here.
QString g_output;

void Save(QWidget& widget, const QString& name) {
  const QString path = g_output + "/" + name + ".png";
  // A failed save is printed and the tour goes on to the next page; the exit code of the program
  // does not depend on it.
  const bool ok = widget.grab().save(path);
  std::cout << (ok ? "wrote " : "could not write ") << path.toStdString() << "\n";
}

// A fresh demo device with the given screen, open.
bool OpenDemoDevice(const fs::path& folder, int nWidth, int nHeight) {
  std::string error;
  // The same folder serves all four screen sizes, and the tour changes files on the device, so
  // what the previous round or an earlier run left is removed first.
  fs::remove_all(folder);
  DeviceDescription description;
  const std::string descriptionFile = (folder / DeviceFolder::kDescriptionFile).string();
  if (!platform::host::DeviceFactory::CreateDemo(folder.string(), KLEMMICK_RESOURCES, &error) ||
      !DeviceDescription::Load(descriptionFile, &description, &error)) {
    std::cerr << "klemmick_screenshots: " << error << "\n";
    return false;
  }
  // Open is given just the folder, so the screen size reaches the device through the description
  // file: it has to be changed and saved before the device is opened.
  description.dwScreenWidth = static_cast<uint32_t>(nWidth);
  description.dwScreenHeight = static_cast<uint32_t>(nHeight);
  if (!description.Save(descriptionFile, &error) || !HostDevice::Open(folder.string(), &error)) {
    std::cerr << "klemmick_screenshots: " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks its platform plugin while QApplication is constructed, so this comes first. A value
  // already in the environment is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  g_output = argc > 1 ? QString(argv[1]) : QString(KLEMMICK_SCREENSHOT_DIR);
  QDir().mkpath(g_output);
  // The start-menu question would wait for a user.
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer{kBoxResultNo, false}; });
  const fs::path device = fs::path(g_output.toStdString()) / "device";

  const std::pair<int, int> screens[] = {{240, 320}, {320, 240}, {240, 240}, {480, 640}};
  for (const auto& [width, height] : screens) {
    if (!OpenDemoDevice(device, width, height)) return 1;
    TourPages(width, height, Save);
    std::string error;
    // The device must be closed before the next round deletes its folder and builds a new one.
    if (!HostDevice::Close(&error)) {
      std::cerr << "klemmick_screenshots: " << error << "\n";
      return 1;
    }
  }
  fs::remove_all(device);
  return 0;
}
