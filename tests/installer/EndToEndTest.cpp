/*
 * Runs the whole installation from the built medium: setup writes the uninstall entry on a scratch
 * desktop and starts the application manager, which copies the packages to a device folder. The
 * tests drive setup as a program or its wizard within the test process, then read the desktop's
 * start log to learn which process to wait for. That wait has to come before the device's files
 * are checked, because the manager runs as a process of its own. The remaining tests cover a
 * desktop without a manager, the uninstaller, and rule sets that the owner changed.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <regex>
#include <sstream>

#include "installer/setup/CSetup.h"
#include "installer/setup/CSetupDlg.h"
#include "tests/installer/RecordedBoxes.h"
#include "tests/installer/TestDesktop.h"

// The installation medium as the build makes it, with klemmick-appmgr as
// the desktop's application manager and a device folder made by
// klemmick-cli.
namespace {

const fs::path kMedium = fs::path(KLEMMICK_SETUP).parent_path();

class MediumTest : public testing::Test {
 protected:
  // A device made and connected, and the manager registered, through the
  // programs themselves.
  void ConnectDeviceAndRegisterManager() {
    // The function returns void because ASSERT needs that.
    m_device = m_desktop.Root() / "handheld";
    ASSERT_EQ(m_desktop.Run({KLEMMICK_CLI, "mkdevice", m_device.string()}).exitCode, 0);
    const ProgramResult result = m_desktop.Run({KLEMMICK_APPMGR, "--register", "--connect", m_device.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The manager's registration was written by another process, after m_desktop had been opened.
    // The wizard test uses this object directly and would otherwise look for the manager in old
    // data.
    m_desktop.Reopen();
  }

  std::string OnDesktop(const fs::path& host) {
    std::string path;
    EXPECT_TRUE(m_desktop.Desktop().Drives().ToDesktop(host.string(), &path)) << host;
    return path;
  }

  // Waits for the application manager that the installer started and
  // checks what it was given.
  void ExpectManagerInstalled(const std::vector<std::string>& iniFiles) {
    // An entry holds the process id, the program and its arguments. The id changes from run to
    // run, so the comparison starts at the second field. A single start is expected: one manager
    // process gets all the ini files, in the given order.
    const auto starts = m_desktop.Starts();
    ASSERT_EQ(starts.size(), 1u);
    std::vector<std::string> expected{OnDesktop(KLEMMICK_APPMGR)};
    for (const std::string& ini : iniFiles) expected.push_back(OnDesktop(kMedium / ini));
    EXPECT_EQ(std::vector<std::string>(starts[0].begin() + 1, starts[0].end()), expected);
    // When setup runs as a program, the manager outlives it and is no child of this process by
    // birth. Waiting works because the test's main function made the process a subreaper.
    EXPECT_EQ(WaitForProcess(std::stoi(starts[0][0])), 0);
  }

  // Klemmick's files, start-menu entry and installation record are on the
  // device, and the device boots.
  void ExpectKlemmickOnTheDevice() {
    const fs::path store = m_device / "store";
    EXPECT_EQ(ReadHostFile(store / "Program Files/Klemmick/Klemmick.exe"),
              ReadHostFile(kMedium / "Klemmick/Klemmick.exe"));
    EXPECT_EQ(ReadHostFile(store / "Program Files/Klemmick/Sounds/Launch.wav"),
              ReadHostFile(kMedium / "Klemmick/Sounds/Launch.wav"));
    EXPECT_TRUE(fs::is_directory(store / "Program Files/Klemmick/FSCRules"));
    EXPECT_EQ(ReadHostFile(store / "Windows/Start Menu/Programs/Klemmick.lnk"),
              "38#\"\\Program Files\\Klemmick\\Klemmick.exe\"");
    std::string error;
    auto registry = platform::host::HostRegistry::Load((m_device / "registry").string(), &error);
    ASSERT_TRUE(registry) << error;
    std::string text;
    const std::string record = "Software\\Apps\\Quarrendale Klemmick";
    EXPECT_TRUE(ReadRegString(*registry, platform::kHKeyLocalMachine, record, "InstallDir", &text));
    EXPECT_EQ(text, "\\Program Files\\Klemmick");
    EXPECT_TRUE(ReadRegString(*registry, platform::kHKeyLocalMachine, record, "CmdFile", &text));
    EXPECT_EQ(text, "\\Program Files\\Klemmick\\Klemmick.exe");
    // "Instl" is a number, so it is read raw with its type instead of through ReadRegString. The
    // four bytes are the value 1, lowest byte first.
    platform::RegKey key = platform::kRegKeyNone;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    ASSERT_EQ(registry->OpenKey(platform::kHKeyLocalMachine, record, &key), platform::kErrorSuccess);
    ASSERT_EQ(registry->QueryValue(key, "Instl", &type, &data), platform::kErrorSuccess);
    EXPECT_EQ(type, platform::kRegDword);
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 0, 0, 0}));

    const ProgramResult boot = m_desktop.Run({KLEMMICK_CLI, "--device", m_device.string(), "boot"});
    EXPECT_EQ(boot.exitCode, 0) << boot.err;
  }

  TestDesktop m_desktop;
  fs::path m_device;
};

}  // namespace

TEST_F(MediumTest, UnattendedInstallPutsKlemmickOnTheDevice) {
  ConnectDeviceAndRegisterManager();
  const ProgramResult setup = m_desktop.Run({KLEMMICK_SETUP, "--unattended", "--packages", "Klemmick"});
  EXPECT_EQ(setup.exitCode, 0) << setup.err;
  // ReadValue loads the hive from disk on every call, so it sees what setup wrote without a
  // Reopen.
  EXPECT_EQ(m_desktop.ReadValue(kUninstallKey, "InstallDir"), OnDesktop(kMedium));
  EXPECT_EQ(m_desktop.ReadValue(kUninstallKey, "UninstallString"), "\"" + OnDesktop(KLEMMICK_SETUP) + "\" -u");
  // Asking for Klemmick alone also brings voltanic.ini, which is handed over first.
  ExpectManagerInstalled({"voltanic.ini", "Klemmick.ini"});
  EXPECT_TRUE(fs::is_regular_file(m_device / "store/Program Files/Voltanic/Voltanic.exe"));
  ExpectKlemmickOnTheDevice();
}

TEST_F(MediumTest, TheWizardPutsKlemmickOnTheDevice) {
  ConnectDeviceAndRegisterManager();
  // Takes the place of the real message boxes, so no click waits for a user. It is declared before
  // the dialog and therefore outlives it.
  RecordedBoxes boxes;
  const CSetupStrings strings("en");
  CSetup setup(m_desktop.Desktop(), KLEMMICK_SETUP, strings);
  setup.FindAppManager();
  CSetupDlg dialog(setup, strings);
  dialog.show();
  auto* next = dialog.findChild<QPushButton*>(QString::number(CSetupDlg::kIdNext));
  // Buttons and check boxes are found by their control id, written as decimal text. Four clicks
  // lead to the page with the package boxes; the fifth, after the box is ticked, installs.
  for (int i = 0; i < 4; ++i) next->click();
  dialog.findChild<QCheckBox*>(QString::number(kOptionalPackages[2].nCheckBox))->setChecked(true);
  next->click();
  EXPECT_EQ(boxes.Boxes().size(), 1u);  // the notice only
  ExpectManagerInstalled({"newsmeld.ini", "voltanic.ini", "Klemmick.ini"});
  ExpectKlemmickOnTheDevice();
}

TEST_F(MediumTest, WithoutAManagerTheFailureIsToldOnceAndNothingStarts) {
  const ProgramResult setup = m_desktop.Run({KLEMMICK_SETUP, "--unattended"});
  EXPECT_EQ(setup.exitCode, 1);
  const std::string failure = "Setup failed to install. Please make sure Windows CE Services are installed.";
  const size_t first = setup.err.find(failure);
  EXPECT_NE(first, std::string::npos) << setup.err;
  // The search resumes one character after the first match, so any hit is a second message. If
  // there was no first match, npos + 1 wraps to 0 and the whole text is searched again.
  EXPECT_EQ(setup.err.find(failure, first + 1), std::string::npos) << setup.err;
  EXPECT_TRUE(m_desktop.Starts().empty());
  // The uninstall entry is written even though the installation failed; the next test builds on
  // this.
  EXPECT_EQ(m_desktop.ReadValue(kUninstallKey, "InstallDir"), OnDesktop(kMedium));
}

// -u copies the uninstaller of the installation folder into a private
// temporary folder and starts the copy, which removes the uninstall entry.
TEST_F(MediumTest, UninstallRunsACopyOfTheUninstaller) {
  // No manager is registered, so this run fails, but it leaves the uninstall entry that -u needs.
  // Its exit code is therefore not checked; the InstallDir value is.
  m_desktop.Run({KLEMMICK_SETUP, "--unattended"});
  ASSERT_EQ(m_desktop.ReadValue(kUninstallKey, "InstallDir"), OnDesktop(kMedium));
  const ProgramResult setup = m_desktop.Run({KLEMMICK_SETUP, "-u"});
  EXPECT_EQ(setup.exitCode, 0) << setup.err;
  const auto starts = m_desktop.Starts();
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_EQ(starts[0].size(), 2u);
  EXPECT_TRUE(std::regex_match(starts[0][1], std::regex(R"(C:\\Temp\\HXPC\.\w{6}\\HXPCUninst\.exe)"))) << starts[0][1];
  EXPECT_EQ(WaitForProcess(std::stoi(starts[0][0])), 0);
  std::string copy;
  ASSERT_TRUE(m_desktop.Desktop().Drives().ToHost(starts[0][1], &copy));
  EXPECT_EQ(ReadHostFile(copy), ReadHostFile(kMedium / "HXPCUninst.exe"));
  // The mask keeps the read, write and execute bits for others; none of the three may be set.
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::others_all, fs::perms::none);
  EXPECT_EQ(m_desktop.ReadValue(kUninstallKey, "InstallDir"), "<none>");
}

// The shipped rule sets are the owner's once the device has them: an
// installation of the package, the first or another, leaves the owner's
// choices, names and deletions as they are.
TEST_F(MediumTest, InstallingKlemmickAgainKeepsTheOwnersRuleSets) {
  ConnectDeviceAndRegisterManager();
  // Splits at '|' because rule set names contain spaces: "enable|Browser caches" becomes the two
  // arguments "enable" and "Browser caches".
  const auto cleanup = [&](const std::string& arguments) {
    std::vector<std::string> argv = {KLEMMICK_CLI, "--device", m_device.string(), "cleanup", "rules"};
    std::istringstream words(arguments);
    for (std::string word; std::getline(words, word, '|');) argv.push_back(word);
    return m_desktop.Run(argv);
  };
  // The device already has the rule sets before the package is installed, so even the first
  // installation below meets the owner's changes.
  ASSERT_EQ(cleanup("enable|Browser caches").exitCode, 0);
  ASSERT_EQ(cleanup("disable|Temporary files").exitCode, 0);
  ASSERT_EQ(cleanup("rename|Empty folders|Empty ones").exitCode, 0);
  const std::string before = cleanup("list").out;
  for (int i = 0; i < 2; ++i) {
    const ProgramResult install = m_desktop.Run({KLEMMICK_APPMGR, (kMedium / "Klemmick.ini").string()});
    ASSERT_EQ(install.exitCode, 0) << install.err;
  }
  EXPECT_EQ(cleanup("list").out, before);
  // The exact text guards against two equally empty or wrong lists passing as equal. A rename
  // changes the file name too, so a restored "Empty folders" would show up as a fourth line.
  EXPECT_EQ(before,
            "enabled  Browser caches  (Browser caches.fsc)\n"
            "enabled  Empty ones  (Empty ones.fsc)\n"
            "disabled Temporary files  (Temporary files.fsc)\n");
}
