#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct Result {
  int exitCode = -1;
  std::string out;
};

// Runs klemmick-cli with arguments (quoted for the shell), stdout captured.
Result Cli(const std::string& arguments) {
  Result result;
  const std::string command = std::string("'") + KLEMMICK_CLI + "' " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "klemmick-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }

  std::string Path(const std::string& name) const { return "'" + (m_root / name).string() + "'"; }

  fs::path m_root;
};

TEST_F(CliTest, DemoDeviceBootsAndPrintsItsLog) {
  ASSERT_EQ(Cli("mkdevice " + Path("demo") + " --demo").exitCode, 0);
  const Result boot = Cli("--device " + Path("demo") + " boot --print-log");
  EXPECT_EQ(boot.exitCode, 0);
  EXPECT_NE(boot.out.find("]: Klemmick v2.02.129 (WM2003SE, ARM) startup...\r\n"), std::string::npos);
  EXPECT_NE(boot.out.find("]:   Device name: \"Pat Demo\""), std::string::npos);
  EXPECT_NE(boot.out.find("]: Finished.\r\n"), std::string::npos);

  EXPECT_NE(Cli("mkdevice " + Path("demo")).exitCode, 0) << "an existing device is not overwritten";
}

TEST_F(CliTest, SettingsGetAndSet) {
  ASSERT_EQ(Cli("mkdevice " + Path("dev")).exitCode, 0);
  const std::string device = "--device " + Path("dev") + " ";
  EXPECT_NE(Cli(device + "settings get DFE_MinSize").exitCode, 0) << "nothing is stored before the first boot";
  ASSERT_EQ(Cli(device + "boot").exitCode, 0);
  EXPECT_EQ(Cli(device + "settings get DFE_MinSize").out, "16\n");
  EXPECT_EQ(Cli(device + "settings get LauncherSliderPos").out, "-1\n");
  EXPECT_EQ(Cli(device + "settings set FATBmp_RefreshTime 0x3e8").exitCode, 0);
  EXPECT_EQ(Cli(device + "settings get FATBmp_RefreshTime").out, "1000\n");
  EXPECT_EQ(Cli(device + "settings set AppLog_Folder '\\Temp'").exitCode, 0);
  EXPECT_EQ(Cli(device + "settings get AppLog_Folder").out, "\\Temp\n");
  EXPECT_EQ(Cli(device + "settings set DS22 6").exitCode, 0);

  EXPECT_EQ(Cli(device + "settings set NoSuchSetting 1").exitCode, 2);
  EXPECT_EQ(Cli(device + "settings set DFE_MinSize twelve").exitCode, 2);
  EXPECT_EQ(Cli("--device " + Path("missing") + " boot").exitCode, 2);
}

TEST_F(CliTest, RegistryRoundTripsThroughExportAndImport) {
  ASSERT_EQ(Cli("mkdevice " + Path("demo") + " --demo").exitCode, 0);
  ASSERT_EQ(Cli("mkdevice " + Path("fresh")).exitCode, 0);
  ASSERT_EQ(Cli("--device " + Path("demo") + " reg export " + Path("first.reg")).exitCode, 0);
  ASSERT_EQ(Cli("--device " + Path("fresh") + " reg import " + Path("first.reg")).exitCode, 0);
  ASSERT_EQ(Cli("--device " + Path("fresh") + " reg export " + Path("second.reg")).exitCode, 0);
  const std::string first = ReadFile(m_root / "first.reg");
  EXPECT_NE(first.find("hex(7):"), std::string::npos);
  EXPECT_NE(first.find("hex(5):"), std::string::npos);
  EXPECT_EQ(first, ReadFile(m_root / "second.reg"));

  std::ofstream(m_root / "bad.reg") << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:zz\n";
  const std::string before = ReadFile(m_root / "fresh" / "registry" / "HKLM.reg");
  EXPECT_EQ(Cli("--device " + Path("fresh") + " reg import " + Path("bad.reg")).exitCode, 2);
  EXPECT_EQ(ReadFile(m_root / "fresh" / "registry" / "HKLM.reg"), before);
}

}  // namespace
