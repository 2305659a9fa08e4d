/*
 * Runs klemmick-cli as a separate process to check device creation, the boot log, stored settings
 * and the registry's export and import. Each test works in a fresh temporary folder that TearDown
 * removes, and makes its devices there with mkdevice before any other command names them. State
 * passes from one call to the next only through the files of the device folder, so a value read
 * back was really stored. Settings exist only after a first boot.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

namespace {

namespace fs = std::filesystem;

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "klemmick-cli-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so the pattern is the folder's path
    // only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }

  std::string Path(const std::string& name) const { return "'" + (m_root / name).string() + "'"; }

  fs::path m_root;
};

TEST_F(CliTest, DemoDeviceBootsAndPrintsItsLog) {
  ASSERT_EQ(RunCli("mkdevice " + Path("demo") + " --demo").exitCode, 0);
  const CliResult boot = RunCli("--device " + Path("demo") + " boot --print-log");
  EXPECT_EQ(boot.exitCode, 0);
  // The search begins at "]: ", so whatever stands before the bracket on a log line is not
  // compared.
  EXPECT_NE(boot.out.find("]: Klemmick v2.02.129 (WM2003SE, ARM) startup...\r\n"), std::string::npos);
  EXPECT_NE(boot.out.find("]:   Device name: \"Pat Demo\""), std::string::npos);
  EXPECT_NE(boot.out.find("]: Finished.\r\n"), std::string::npos);

  EXPECT_NE(RunCli("mkdevice " + Path("demo")).exitCode, 0) << "an existing device is not overwritten";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // mkdevice meets it.
  std::ofstream(m_root / "notes.txt") << "a file";
  const CliResult file = RunCli("mkdevice " + Path("notes.txt"), true);
  EXPECT_EQ(file.exitCode, 2);
  EXPECT_NE(file.out.find("notes.txt: this is a file"), std::string::npos) << file.out;
}

TEST_F(CliTest, SettingsGetAndSet) {
  ASSERT_EQ(RunCli("mkdevice " + Path("dev")).exitCode, 0);
  const std::string device = "--device " + Path("dev") + " ";
  EXPECT_NE(RunCli(device + "settings get DFE_MinSize").exitCode, 0) << "nothing is stored before the first boot";
  ASSERT_EQ(RunCli(device + "boot").exitCode, 0);
  EXPECT_EQ(RunCli(device + "settings get DFE_MinSize").out, "16\n");
  EXPECT_EQ(RunCli(device + "settings get LauncherSliderPos").out, "-1\n");
  EXPECT_EQ(RunCli(device + "settings set FATBmp_RefreshTime 0x3e8").exitCode, 0);
  // Hexadecimal input is read back in decimal: 0x3e8 is 3*256 + 14*16 + 8 = 1000.
  EXPECT_EQ(RunCli(device + "settings get FATBmp_RefreshTime").out, "1000\n");
  EXPECT_EQ(RunCli(device + "settings set AppLog_Folder '\\Temp'").exitCode, 0);
  EXPECT_EQ(RunCli(device + "settings get AppLog_Folder").out, "\\Temp\n");
  EXPECT_EQ(RunCli(device + "settings set DS22 6").exitCode, 0);

  EXPECT_EQ(RunCli(device + "settings set NoSuchSetting 1").exitCode, 2);
  EXPECT_EQ(RunCli(device + "settings set DFE_MinSize twelve").exitCode, 2);
  EXPECT_EQ(RunCli("--device " + Path("missing") + " boot").exitCode, 2);
}

TEST_F(CliTest, RegistryRoundTripsThroughExportAndImport) {
  ASSERT_EQ(RunCli("mkdevice " + Path("demo") + " --demo").exitCode, 0);
  ASSERT_EQ(RunCli("mkdevice " + Path("fresh")).exitCode, 0);
  ASSERT_EQ(RunCli("--device " + Path("demo") + " reg export " + Path("first.reg")).exitCode, 0);
  ASSERT_EQ(RunCli("--device " + Path("fresh") + " reg import " + Path("first.reg")).exitCode, 0);
  ASSERT_EQ(RunCli("--device " + Path("fresh") + " reg export " + Path("second.reg")).exitCode, 0);
  const std::string first = fatimage::ReadHostFile(m_root / "first.reg");
  // Makes sure the export holds multi-string (7) and big-endian DWORD (5) values, so the
  // comparison below covers them.
  EXPECT_NE(first.find("hex(7):"), std::string::npos);
  EXPECT_NE(first.find("hex(5):"), std::string::npos);
  EXPECT_EQ(first, fatimage::ReadHostFile(m_root / "second.reg"));

  // The header and the key are well formed and only the value is bad; the key A must not stay
  // behind in the hive file either.
  std::ofstream(m_root / "bad.reg") << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:zz\n";
  const std::string before = fatimage::ReadHostFile(m_root / "fresh" / "registry" / "HKLM.reg");
  EXPECT_EQ(RunCli("--device " + Path("fresh") + " reg import " + Path("bad.reg")).exitCode, 2);
  EXPECT_EQ(fatimage::ReadHostFile(m_root / "fresh" / "registry" / "HKLM.reg"), before);
}

}  // namespace
