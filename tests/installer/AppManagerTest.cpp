/*
 * Installs a small package into a scratch device folder and checks the result on the host: the
 * files, the Start Menu link and the text of the HKLM hive. The fixture makes the device with
 * klemmick-cli and fills in a CAppPackage by hand, so most tests call CAppManager without going
 * through an ini file. The last test runs the manager program on ini files instead. A repeated
 * installation goes through a newly opened manager, so what it knows of the first one has to come
 * from the device folder.
 */
#include <gtest/gtest.h>

#include "installer/appmgr/CAppManager.h"
#include "installer/appmgr/CAppPackage.h"
#include "tests/installer/TestDesktop.h"

namespace {

// A device made by klemmick-cli and a small package beside it.
class AppManagerTest : public testing::Test {
 protected:
  // EXPECT is used because ASSERT returns from its function, which a constructor does not allow.
  // The unnamed streams close at the end of their statements, so the source files are complete
  // before a test reads them.
  AppManagerTest() {
    m_device = m_desktop.Root() / "handheld";
    EXPECT_EQ(m_desktop.Run({KLEMMICK_CLI, "mkdevice", m_device.string()}).exitCode, 0);
    const fs::path source = m_desktop.Root() / "pkg";
    fs::create_directories(source / "Help");
    std::ofstream(source / "tool.exe") << "program";
    std::ofstream(source / "Help" / "tool.htm") << "help";
    m_package.strName = "Acme Tool";
    m_package.strFolder = "Tool";
    m_package.strSource = source.string();
    m_package.strProgram = "tool.exe";
    m_package.strShortcut = "Acme Tool";
    m_package.files = {"tool.exe", "Help\\tool.htm"};
  }

  // Null after a failed open, which is also reported as a test failure. The tests call Install on
  // the returned temporary, so the manager is destroyed before they look at the device's files.
  std::unique_ptr<CAppManager> Open() {
    std::string error;
    auto manager = CAppManager::Open(m_device.string(), &error);
    EXPECT_TRUE(manager) << error;
    return manager;
  }

  fs::path Store(const std::string& path) const { return m_device / "store" / path; }
  // ReadHostFile gives empty text for a file it cannot open, so a missing hive reads as "".
  std::string Hive() const { return ReadHostFile(m_device / "registry/HKLM.reg"); }

  TestDesktop m_desktop;
  fs::path m_device;
  CAppPackage m_package;
};

}  // namespace

// The object store's names match in any case: the package goes into the
// folders the device already has.
TEST_F(AppManagerTest, InstallsIntoTheFoldersTheDeviceHas) {
  fs::rename(Store("Program Files"), Store("PROGRAM FILES"));
  // Both folders differ in case from the package's "Tool" and "Help", so the match has to work at
  // each level of the path.
  fs::create_directories(Store("PROGRAM FILES/TOOL/help"));
  std::string error;
  ASSERT_TRUE(Open()->Install(m_package, &error)) << error;
  EXPECT_EQ(ReadHostFile(Store("PROGRAM FILES/TOOL/tool.exe")), "program");
  EXPECT_EQ(ReadHostFile(Store("PROGRAM FILES/TOOL/help/tool.htm")), "help");
  EXPECT_FALSE(fs::exists(Store("Program Files")));
  // The number is the length of the quoted path after '#': 28 characters and two quotes make 30.
  // The link keeps the package's spelling although the host folder is PROGRAM FILES/TOOL.
  EXPECT_EQ(ReadHostFile(Store("Windows/Start Menu/Programs/Acme Tool.lnk")), "30#\"\\Program Files\\Tool\\tool.exe\"");
  EXPECT_NE(Hive().find("[HKEY_LOCAL_MACHINE\\Software\\Apps\\Acme Tool]"), std::string::npos);
}

// Where the host holds two spellings of one name, the package goes where
// the device looks: the smallest host name.
TEST_F(AppManagerTest, InstallsWhereTheDeviceFindsTheName) {
  fs::rename(Store("Program Files"), Store("program files"));
  // 'P' (0x50) sorts before 'p' (0x70), so the new, empty folder is the one the device finds.
  fs::create_directory(Store("PROGRAM FILES"));
  std::string error;
  ASSERT_TRUE(Open()->Install(m_package, &error)) << error;
  EXPECT_EQ(ReadHostFile(Store("PROGRAM FILES/Tool/tool.exe")), "program");
  EXPECT_FALSE(fs::exists(Store("program files/Tool")));
}

// A file installed once is the owner's afterwards: never written over one
// of the owner's, never made again once the owner changed or deleted it.
TEST_F(AppManagerTest, FilesInstalledOnceAreTheOwnersAfterwards) {
  const fs::path source(m_package.strSource);
  fs::create_directories(source / "Data");
  std::ofstream(source / "Data" / "defaults.cfg") << "shipped";
  std::ofstream(source / "Data" / "extra.cfg") << "shipped";
  m_package.strOnceKey = "Software\\Acme\\Installed";
  m_package.onceFiles = {"Data\\defaults.cfg", "Data\\extra.cfg"};
  fs::create_directories(Store("Program Files/Tool/data"));
  // The package calls this file extra.cfg; the owner's spelling differs, and it must still count
  // as the same file.
  std::ofstream(Store("Program Files/Tool/data/EXTRA.cfg")) << "the owner's";
  std::string error;
  ASSERT_TRUE(Open()->Install(m_package, &error)) << error;
  EXPECT_EQ(ReadHostFile(Store("Program Files/Tool/data/defaults.cfg")), "shipped");
  EXPECT_EQ(ReadHostFile(Store("Program Files/Tool/data/EXTRA.cfg")), "the owner's");
  // Both names are recorded, even extra.cfg, which was not written because the owner had one.
  // Without that record, the second installation could not tell a deleted file from a new one.
  EXPECT_NE(Hive().find("[HKEY_LOCAL_MACHINE\\Software\\Acme\\Installed]\n"
                        "\"Data\\\\defaults.cfg\"=dword:00000001\n\"Data\\\\extra.cfg\"=dword:00000001\n"),
            std::string::npos)
      << Hive();

  std::ofstream(Store("Program Files/Tool/data/defaults.cfg")) << "changed";
  fs::remove(Store("Program Files/Tool/data/EXTRA.cfg"));
  ASSERT_TRUE(Open()->Install(m_package, &error)) << error;
  EXPECT_EQ(ReadHostFile(Store("Program Files/Tool/data/defaults.cfg")), "changed");
  // With EXTRA.cfg gone no other spelling is left to match, so a file made again would appear
  // under the package's own name.
  EXPECT_FALSE(fs::exists(Store("Program Files/Tool/data/extra.cfg")));
  EXPECT_EQ(ReadHostFile(Store("Program Files/Tool/tool.exe")), "program") << "the other files are installed anew";
}

TEST_F(AppManagerTest, AMissingPackageFileWritesNothing) {
  // The missing file is the second in the list: copying without checking the whole list first
  // would leave tool.exe behind.
  fs::remove(fs::path(m_package.strSource) / "Help" / "tool.htm");
  const std::string hive = Hive();
  std::string error;
  EXPECT_FALSE(Open()->Install(m_package, &error));
  EXPECT_NE(error.find("tool.htm: missing from the package"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(Store("Program Files/Tool")));
  EXPECT_EQ(Hive(), hive);
}

// The device does not see through links, so nothing is written through one.
TEST_F(AppManagerTest, RefusesALinkInTheObjectStore) {
  const fs::path outside = m_desktop.Root() / "outside";
  fs::create_directory(outside);
  // The link leads to a real, writable folder, so following it would work and leave files there
  // for the last check to find.
  fs::create_directory_symlink(outside, Store("Program Files/Tool"));
  std::string error;
  EXPECT_FALSE(Open()->Install(m_package, &error));
  EXPECT_NE(error.find("a link in the object store"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(outside));
}

TEST_F(AppManagerTest, RefusesAFolderThatIsNoDeviceAndAMalformedRegistry) {
  std::string error;
  EXPECT_FALSE(CAppManager::Open((m_desktop.Root() / "pkg").string(), &error));
  EXPECT_NE(error.find("no device connected"), std::string::npos) << error;

  // The third line lacks its closing bracket, hence HKLM.reg:3 in the error. The refusal must also
  // leave the hive's text as it was.
  const std::string broken = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\n";
  std::ofstream(m_device / "registry/HKLM.reg") << broken;
  EXPECT_FALSE(CAppManager::Open(m_device.string(), &error));
  EXPECT_NE(error.find("HKLM.reg:3"), std::string::npos) << error;
  EXPECT_EQ(Hive(), broken);
}

// The program with a desktop: packages given by desktop path, each one on
// its own, a bad one reported without stopping the others.
TEST_F(AppManagerTest, InstallsEachPackageItIsGiven) {
  const fs::path good = m_desktop.Root() / "good.ini";
  std::ofstream(good) << "[Package]\nName=Acme Tool\nFolder=Tool\nSource=pkg\n[Files]\ntool.exe\n";
  std::ofstream(m_desktop.Root() / "bad.ini") << "[Package]\nName=Bad\n";
  std::string goodOnDesktop;
  ASSERT_TRUE(m_desktop.Desktop().Drives().ToDesktop(good.string(), &goodOnDesktop));
  ASSERT_EQ(m_desktop.Run({KLEMMICK_APPMGR, "--connect", m_device.string()}).exitCode, 0);
  // The bad package comes first, so the good one is installed only if the program carries on after
  // an error. The exit code is still 1. One path is a host path and the other a desktop path; the
  // device comes from the earlier --connect run.
  const ProgramResult result = m_desktop.Run({KLEMMICK_APPMGR, (m_desktop.Root() / "bad.ini").string(), goodOnDesktop});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("bad.ini:1: [Package] needs Name, Folder and Source"), std::string::npos) << result.err;
  EXPECT_EQ(ReadHostFile(Store("Program Files/Tool/tool.exe")), "program");
}
