// Renders the launcher, the pages and the message boxes to PNG files for
// review: klemmick_screenshots [OUTPUT_FOLDER]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/host/DeviceDescription.h"
#include "platform/host/DeviceFactory.h"
#include "platform/host/HostDevice.h"
#include "ui/CKlemmickDlg.h"
#include "ui/CMessageBoxDlg.h"
#include "ui/CReportPage.h"
#include "ui/CVolumeChooserPage.h"
#include "ui/MessageBoxService.h"

namespace {

namespace fs = std::filesystem;
using platform::host::DeviceDescription;
using platform::host::HostDevice;

QString g_output;

bool Save(QWidget& widget, const QString& name) {
  const QString path = g_output + "/" + name + ".png";
  const bool ok = widget.grab().save(path);
  std::cout << (ok ? "wrote " : "could not write ") << path.toStdString() << "\n";
  return ok;
}

void WaitFor(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A fresh demo device with the given screen, open.
bool OpenDemoDevice(const fs::path& folder, int nWidth, int nHeight) {
  std::string error;
  fs::remove_all(folder);
  DeviceDescription description;
  const std::string descriptionFile = (folder / HostDevice::kDescriptionFile).string();
  if (!platform::host::DeviceFactory::CreateDemo(folder.string(), KLEMMICK_RESOURCES, &error) ||
      !DeviceDescription::Load(descriptionFile, &description, &error)) {
    std::cerr << "klemmick_screenshots: " << error << "\n";
    return false;
  }
  description.dwScreenWidth = static_cast<uint32_t>(nWidth);
  description.dwScreenHeight = static_cast<uint32_t>(nHeight);
  if (!description.Save(descriptionFile, &error) || !HostDevice::Open(folder.string(), &error)) {
    std::cerr << "klemmick_screenshots: " << error << "\n";
    return false;
  }
  return true;
}

void RenderPages() {
  CVolumeChooserPage chooser(CVolumeChooserPage::kModeDefragment);
  chooser.ApplyPlacement();
  Save(chooser, "chooser-defragment");

  CReportPage report;
  report.SetTitles("Defragment report", "Defragment report for volume \"Storage Card\"");
  report.AddRow("Volume", QString("Storage Card"), kRowFolder);
  report.AddRow("Files defragmented", 14, QString(), kRowSuccess, true);
  report.AddRow("Folders defragmented", 3, QString(), kRowSuccess, true);
  report.AddPercentRow("Fragmentation before", 23.75, QString(), kRowTool, true);
  report.AddPercentRow("Fragmentation after", 0.0, QString(), kRowTool, true);
  report.AddRow("Bad clusters", -1, QString(), kRowError, true);
  report.SetNotLast(true);
  report.show();
  WaitFor([&] { return report.IsFilled(); });
  Save(report, "report");
  report.hide();

  const std::pair<int, const char*> kinds[] = {
      {kBoxInformation, "information"}, {kBoxSuccess, "success"},          {kBoxWarning, "warning"},
      {kBoxError, "error"},             {kBoxYesNo, "yes-no"},             {kBoxYesNoWarning, "yes-no-warning"},
      {kBoxYesNoAll, "yes-no-all"},
  };
  for (const auto& [kind, name] : kinds) {
    CMessageBoxDlg box(kind, "The volume \"Storage Card\" was checked. Tap \"Close\" to return to the list.",
                       "Notice", "Message box kind " + QString::number(kind));
    Save(box, QString("messagebox-") + name);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  g_output = argc > 1 ? QString(argv[1]) : QString(KLEMMICK_SCREENSHOT_DIR);
  QDir().mkpath(g_output);
  // The start-menu question would wait for a user.
  CMessageBoxService::SetAnswerer([](const MessageBoxRequest&) { return MessageBoxAnswer{kBoxResultNo, false}; });
  const fs::path device = fs::path(g_output.toStdString()) / "device";

  const std::pair<int, int> screens[] = {{240, 320}, {480, 640}};
  for (const auto& [width, height] : screens) {
    if (!OpenDemoDevice(device, width, height)) return 1;
    {
      CKlemmickDlg launcher;
      const QString size = QString("%1x%2").arg(width).arg(height);
      Save(launcher, "launcher-" + size);
      launcher.OnListTap(1);
      Save(launcher, "launcher-" + size + "-selected");
      if (width == 240) RenderPages();
    }
    HostDevice::Close();
  }
  fs::remove_all(device);
  return 0;
}
