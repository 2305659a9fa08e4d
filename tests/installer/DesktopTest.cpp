/*
 * Checks the desktop side of the installer: how paths convert between drive letters and host
 * folders, how variables expand, which folders open as a desktop, and how programs start. Tests
 * that need a desktop make their own TestDesktop, so nothing carries over between them. Program
 * starts are checked through the records Starts() returns, whose first field is the process
 * number, followed by the program and its arguments.
 */
#include <gtest/gtest.h>

#include "tests/installer/TestDesktop.h"

TEST(CDriveMapTest, DesktopPathsReachTheirDrivesOnly) {
  TestDesktop desktop;
  const CDriveMap& drives = desktop.Desktop().Drives();
  const std::string c = desktop.Folder() + "/drives/c";
  const struct {
    const char* desktopPath;
    std::string host;  // empty: refused
  } cases[] = {
      {"C:\\Program Files\\App\\app.exe", c + "/Program Files/App/app.exe"},
      {"c:/Temp//x", c + "/Temp/x"},
      {"C:\\", c},
      {"C:", c},
      {"Z:\\usr\\bin", desktop.Folder() + "/drives/z/usr/bin"},
      {"D:\\setup.exe", ""},
      {"C:\\Temp\\..\\..\\registry\\HKLM.reg", ""},
      {"C:\\.\\x", ""},
      {"C:relative", ""},
      {"\\Program Files", ""},
      {"", ""},
  };
  // One comparison covers both outcomes: ToHost must succeed exactly when a host path is expected.
  // The refused rows include a drive that isn't mapped, "." and ".." parts, and paths without a
  // drive or a root.
  for (const auto& test : cases) {
    std::string host;
    EXPECT_EQ(drives.ToHost(test.desktopPath, &host), !test.host.empty()) << test.desktopPath;
    if (!test.host.empty()) {
      EXPECT_EQ(host, test.host) << test.desktopPath;
    }
  }
}

TEST(CDriveMapTest, HostPathsGetTheMostSpecificDrive) {
  TestDesktop desktop;
  const CDriveMap& drives = desktop.Desktop().Drives();
  std::string path;
  // This path also lies under Z:, which stands for the host's root, so the deeper C: folder must
  // win.
  ASSERT_TRUE(drives.ToDesktop(desktop.Folder() + "/drives/c/Temp/new file", &path));
  EXPECT_EQ(path, "C:\\Temp\\new file");
  ASSERT_TRUE(drives.ToDesktop("/usr/bin/../lib", &path));
  EXPECT_EQ(path, "Z:\\usr\\lib");
  ASSERT_TRUE(drives.ToDesktop("/", &path));
  EXPECT_EQ(path, "Z:\\");
  // A backslash is legal in a host name but would read as a separator in a desktop path, so there
  // is no faithful translation.
  EXPECT_FALSE(drives.ToDesktop("/tmp/back\\slash", &path));
}

TEST(CDesktopTest, ExpandsTheDesktopsEnvironment) {
  // Names match in any case, and an unknown one stays with its percent signs.
  EXPECT_EQ(CDesktop::ExpandStrings("%ProgramFiles%\\Sync\\%UNKNOWN%\\%programfiles%"),
            "C:\\Program Files\\Sync\\%UNKNOWN%\\C:\\Program Files");
  EXPECT_EQ(CDesktop::ExpandStrings("100%"), "100%");
  // The two percent signs in the middle end one name and begin the next; they are not an escaped
  // sign.
  EXPECT_EQ(CDesktop::ExpandStrings("%TEMP%%TMP%"), "C:\\TempC:\\Temp");
}

TEST(CDesktopTest, RefusesAFolderThatIsNoDesktopAndAMalformedHive) {
  TestDesktop desktop;
  std::string error;
  EXPECT_FALSE(CDesktop::Open(desktop.Root().string(), &error));  // holds "desktop", nothing else
  EXPECT_NE(error.find("not a desktop folder"), std::string::npos) << error;

  const std::string hive = desktop.Folder() + "/registry/HKLM.reg";
  std::ofstream(hive) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\n";
  EXPECT_FALSE(CDesktop::Open(desktop.Folder(), &error));
  EXPECT_NE(error.find("HKLM.reg:3"), std::string::npos) << error;
}

// Arguments reach the program as they are, with no shell in between, and
// the program finds the desktop.
TEST(CDesktopTest, StartsProgramsWithAnArgumentList) {
  TestDesktop desktop;
  const std::string output = desktop.Folder() + "/drives/c/Temp/out.txt";
  // After -c and its script, sh takes the next argument as $0, so "$@" holds only the last three.
  // Each is printed with a bar after it. A shell in between would have split the words or replaced
  // $HOME.
  const std::vector<std::string> args = {
      "-c",       "printf '%s|' \"$@\" \"$KLEMMICK_DESKTOP\" > '" + output + "'", "sh", "two words", "$HOME; rm -rf /",
      "tab\there"};
  std::string error;
  ASSERT_TRUE(desktop.Desktop().StartProcess("Z:\\bin\\sh", args, &error)) << error;
  const auto starts = desktop.Starts();
  ASSERT_EQ(starts.size(), 1u);
  // The program runs on its own, so its output is complete only after this wait.
  EXPECT_EQ(WaitForProcess(std::stoi(starts[0][0])), 0);
  EXPECT_EQ(ReadHostFile(output), "two words|$HOME; rm -rf /|tab\there|" + desktop.Folder() + "|");
  EXPECT_EQ(std::vector<std::string>(starts[0].begin() + 1, starts[0].end()),
            (std::vector<std::string>{"Z:\\bin\\sh", args[0], args[1], args[2], args[3], args[4], args[5]}));
}

TEST(CDesktopTest, AProgramThatCannotStartIsNotRecorded) {
  TestDesktop desktop;
  // An executable text without an interpreter line is not handed to a shell.
  const std::string script = desktop.Folder() + "/drives/c/Temp/script.bat";
  std::ofstream(script) << "echo started\n";
  fs::permissions(script, fs::perms::owner_all);
  std::string error;
  // Three different causes: no such file, no such drive, and a file whose execute permission is
  // set but which the host can't run as a program.
  for (const char* program : {"C:\\Program Files\\missing.exe", "D:\\app.exe", "C:\\Temp\\script.bat"}) {
    EXPECT_FALSE(desktop.Desktop().StartProcess(program, {}, &error)) << program;
    EXPECT_NE(error.find(program), std::string::npos) << error;
  }
  EXPECT_TRUE(desktop.Starts().empty());
}
