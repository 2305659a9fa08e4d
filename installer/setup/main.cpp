// klemmick-setup: the desktop installer. Runs on the desktop that
// KLEMMICK_DESKTOP names (see CDesktop); see CSetupCommandLine for the
// command line.

#include <QApplication>
#include <QIcon>
#include <filesystem>
#include <iostream>
#include <memory>

#include "installer/desktop/CDesktop.h"
#include "installer/setup/CSetup.h"
#include "installer/setup/CSetupCommandLine.h"
#include "installer/setup/CSetupDlg.h"
#include "installer/setup/CSetupMessageBox.h"
#include "installer/setup/CSetupStrings.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr const char* kProgram = "klemmick-setup: ";

// An unattended run prints what the boxes would show.
void PrintBox(QMessageBox::Icon, const QString&, const QString& text) {
  std::cerr << kProgram << text.toStdString() << "\n";
}

int RunUninstaller(CSetup& setup, const CSetupStrings& strings) {
  QString failure;
  if (setup.RunUninstaller(&failure)) return 0;
  CSetupMessageBox::Show(QMessageBox::Critical, strings.Load(kStringBoxTitle), failure);
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is parsed before a Qt application object exists, so a usage error needs no
  // display and Qt has not yet taken its own options out of argv.
  const CSetupCommandLine commandLine = CSetupCommandLine::Parse({argv + 1, argv + argc});
  if (commandLine.mode == CSetupCommandLine::kInvalid) {
    std::cerr << kProgram << commandLine.strError << "\n" << CSetupCommandLine::Usage() << "\n";
    return kExitUsage;
  }
  const bool bUnattended = commandLine.mode == CSetupCommandLine::kUnattended;
  std::unique_ptr<QCoreApplication> app;
  if (bUnattended) {
    // An unattended run has no QApplication and so cannot show widgets. The boxes are redirected
    // to the error output here, before the first one can be shown.
    app = std::make_unique<QCoreApplication>(argc, argv);
    CSetupMessageBox::SetShower(PrintBox);
  } else {
    app = std::make_unique<QApplication>(argc, argv);
    QApplication::setWindowIcon(QIcon(":/setup/pictures/icon.png"));
  }
  const CSetupStrings strings(CSetupStrings::SystemLanguage());

  std::string error;
  std::unique_ptr<CDesktop> desktop = CDesktop::Open(CDesktop::FolderFromEnvironment(), &error);
  if (!desktop) {
    CSetupMessageBox::Show(QMessageBox::Critical, strings.Load(kStringBoxTitle), QString::fromStdString(error));
    return kExitFailed;
  }
  // The link gives the path of the running program however it was started; read_symlink throws if
  // it cannot be read. CSetup is declared after the desktop and the strings, so it goes before
  // them.
  CSetup setup(*desktop, std::filesystem::read_symlink("/proc/self/exe").string(), strings);
  // This returns before the uninstall entry is written, so an uninstall run does not write the
  // entry anew.
  if (commandLine.mode == CSetupCommandLine::kUninstall) return RunUninstaller(setup, strings);

  // A failure here is only printed, and the installation goes on.
  if (!setup.WriteUninstallEntry(&error)) std::cerr << kProgram << error << "\n";
  setup.FindAppManager();
  // Only an unattended run tells by its exit code whether the installation worked; the dialog's
  // run ends with 0.
  if (bUnattended) return setup.RunInstallation(commandLine.install, nullptr) ? 0 : kExitFailed;
  CSetupDlg dialog(setup, strings);
  dialog.exec();
  return 0;
}
