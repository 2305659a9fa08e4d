// Renders every page of the installation wizard, and its message boxes, in
// each language to PNG files for review:
//   klemmick_setup_screenshots [OUTPUT_FOLDER]
// The installation runs against a scratch desktop whose application
// manager is a host program that ends at once; the finish page after a
// failed installation comes from a desktop without one.

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "installer/desktop/CDesktop.h"
#include "installer/desktop/DesktopKeys.h"
#include "installer/desktop/RegValues.h"
#include "installer/setup/CSetup.h"
#include "installer/setup/CSetupDlg.h"
#include "installer/setup/CSetupMessageBox.h"
#include "installer/setup/CSetupStrings.h"
#include "platform/ErrorCodes.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kQuickManager = "Z:\\bin\\true";
const char* const kLanguages[] = {"de", "en", "fr", "es"};
const char* const kPageNames[] = {"newsmeld", "tallymo", "klemmick", "welcome", "options", "finish"};

QString g_output;
QString g_prefix;

bool Save(QWidget& widget, const QString& name) {
  const QString path = g_output + "/" + g_prefix + "-" + name + ".png";
  const bool ok = widget.grab().save(path);
  std::cout << (ok ? "wrote " : "could not write ") << path.toStdString() << "\n";
  return ok;
}

// Shows each box long enough to take its picture.
void PictureBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok);
  box.show();
  QCoreApplication::processEvents();
  Save(box, icon == QMessageBox::Warning ? "notice" : "failure");
}

std::unique_ptr<CDesktop> ScratchDesktop(const fs::path& folder, bool bWithManager) {
  std::string error;
  fs::remove_all(folder);
  auto desktop = CDesktop::Open(folder.string(), &error);
  if (!desktop) {
    std::cerr << "klemmick_setup_screenshots: " << error << "\n";
    return nullptr;
  }
  platform::RegKey key = platform::kRegKeyNone;
  if (bWithManager &&
      desktop->Registry().CreateKey(platform::kHKeyLocalMachine, kAppManagerKey, &key) == platform::kErrorSuccess) {
    WriteRegString(desktop->Registry(), key, "", kQuickManager);
    desktop->Registry().CloseKey(key);
  }
  return desktop;
}

// Walks the wizard page by page, saving each; the installation ticks
// every package.
bool RenderLanguage(const char* language, const fs::path& scratch, bool bWithManager) {
  auto desktop = ScratchDesktop(scratch, bWithManager);
  if (!desktop) return false;
  const CSetupStrings strings(language);
  CSetup setup(*desktop, KLEMMICK_SETUP, strings);
  setup.FindAppManager();
  CSetupDlg dialog(setup, strings);
  dialog.show();
  auto* next = dialog.findChild<QPushButton*>(QString::number(CSetupDlg::kIdNext));
  g_prefix = QString(language) + (bWithManager ? "" : "-failed");
  bool ok = true;
  while (dialog.isVisible()) {
    const int nPage = dialog.CurrentPage();
    if (bWithManager || nPage == CSetupDlg::kPageFinish) ok = Save(dialog, kPageNames[nPage]) && ok;
    if (nPage == CSetupDlg::kPageOptions)
      for (QCheckBox* check : dialog.findChildren<QCheckBox*>()) check->setChecked(true);
    next->click();
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  g_output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(KLEMMICK_SCREENSHOT_DIR);
  QDir().mkpath(g_output);
  CSetupMessageBox::SetShower(PictureBox);
  const fs::path scratch = fs::temp_directory_path() / ("klemmick-setup-screenshots-" + std::to_string(getpid()));
  bool ok = true;
  for (const char* language : kLanguages)
    for (bool bWithManager : {true, false}) ok = RenderLanguage(language, scratch, bWithManager) && ok;
  fs::remove_all(scratch);
  return ok ? 0 : 1;
}
