/*
 * Checks the two steps that turn an ini file's text into a package: CIniFile::Parse splits the
 * text into sections and numbered lines, and CAppPackage::FromIni checks their meaning and fills
 * in the package. Both work on text in memory, with "t.ini" as the name for messages. The refusal
 * tests are tables of a text and its exact error, so a change to the wording or to line counting
 * shows up here.
 */
#include <gtest/gtest.h>

#include <string>

#include "installer/appmgr/CAppPackage.h"
#include "installer/appmgr/CIniFile.h"

using namespace std::string_literals;

namespace {

// Stops at the first step that fails, so the error is that step's own. FromIni never sees a file
// that did not parse.
bool ParsePackage(const std::string& text, CAppPackage* package, std::string* error) {
  CIniFile ini;
  return CIniFile::Parse(text, "t.ini", &ini, error) && CAppPackage::FromIni(ini, "t.ini", package, error);
}

const std::string kHeader = "[Package]\nName=Acme Tool\nFolder=Tool\nSource=pkg\n";

}  // namespace

TEST(CIniFileTest, ReadsSectionsKeysAndBareEntries) {
  CIniFile ini;
  std::string error;
  ASSERT_TRUE(
      CIniFile::Parse("\xEF\xBB\xBF; comment\r\n[Package] \r\n Name = Acme Tool \r\n\r\n# other\n[files]\n"
                      "Help\\a b.htm\nx=\n",
                      "t.ini", &ini, &error))
      << error;
  ASSERT_EQ(ini.sections.size(), 2u);
  EXPECT_EQ(ini.sections[0].name, "Package");
  EXPECT_EQ(ini.sections[0].lines[0].key, "Name");
  EXPECT_EQ(ini.sections[0].lines[0].value, "Acme Tool");
  EXPECT_EQ(ini.sections[0].lines[0].nLine, 3);
  // Written as [files] and asked for as FILES: section names match in any case.
  const CIniFile::Section* files = ini.Find("FILES");
  ASSERT_TRUE(files);
  EXPECT_FALSE(files->lines[0].bHasValue);
  EXPECT_EQ(files->lines[0].key, "Help\\a b.htm");
  // "x=" has a value that is empty, while a bare entry has none. A file list needs the difference,
  // since its entries stand without '='.
  EXPECT_TRUE(files->lines[1].bHasValue);
  EXPECT_EQ(files->lines[1].value, "");
}

TEST(CIniFileTest, RefusesMalformedTextWithItsLine) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"Name=x\n", "t.ini:1: a line before the first section"},
      {"[Package\n", "t.ini:1: a section line must end with ']'"},
      {"[ ]\n", "t.ini:1: empty section name"},
      {"[A]\n[a]\n", "t.ini:2: section [a] appears twice"},
      {"[A]\n=value\n", "t.ini:2: a value without a key"},
      {"[A]\nName=x\0y\n"s, "t.ini:2: not UTF-8 text, or a control character"},
      {"[A]\nName=\xC3\x28\n", "t.ini:2: not UTF-8 text, or a control character"},
      {"[A]\n" + std::string(CIniFile::kMaxLine + 1, 'x') + "\n", "t.ini:2: line longer than 1024 bytes"},
      {"[A]\n" + std::string(CIniFile::kMaxSize, ';'), "t.ini:0: larger than 65536 bytes"},
  };
  for (const auto& test : cases) {
    CIniFile ini;
    std::string error;
    EXPECT_FALSE(CIniFile::Parse(test.text, "t.ini", &ini, &error)) << test.text.substr(0, 40);
    EXPECT_EQ(error, test.error);
    // Nothing of a refused file is handed out, not even sections read before the error, such as
    // [A] in the row where it appears twice.
    EXPECT_TRUE(ini.sections.empty());
  }
}

TEST(CAppPackageTest, ReadsAPackage) {
  CAppPackage package;
  std::string error;
  ASSERT_TRUE(ParsePackage(kHeader + "Program=tool.exe\nOnce=Software\\Acme\\Installed\n[Folders]\nData\n[Files]\n"
                                     "tool.exe\nHelp\\tool.htm\n[Once]\nData\\defaults.cfg\n",
                           &package, &error))
      << error;
  EXPECT_EQ(package.strName, "Acme Tool");
  EXPECT_EQ(package.strFolder, "Tool");
  // No Shortcut line is given, so the name comes from Folder, not from Name, which would be "Acme
  // Tool".
  EXPECT_EQ(package.strShortcut, "Tool");
  EXPECT_EQ(package.strProgram, "tool.exe");
  EXPECT_EQ(package.folders, std::vector<std::string>{"Data"});
  EXPECT_EQ(package.files, (std::vector<std::string>{"tool.exe", "Help\\tool.htm"}));
  // Once= in [Package] names the registry key, while the [Once] section lists the files recorded
  // there.
  EXPECT_EQ(package.strOnceKey, "Software\\Acme\\Installed");
  EXPECT_EQ(package.onceFiles, std::vector<std::string>{"Data\\defaults.cfg"});
}

// Names from the file never reach outside the package or the installation
// folder, and a package that says less than it must is refused.
TEST(CAppPackageTest, RefusesPackagesThatAreIncompleteOrReachOutside) {
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"[Files]\na\n", "t.ini: no [Package] section"},
      {"[Package]\nName=A\nSource=s\n[Files]\na\n", "t.ini:1: [Package] needs Name, Folder and Source"},
      {kHeader + "Colour=red\n[Files]\na\n", "t.ini:5: unknown line \"Colour\""},
      {kHeader + "Name=B\n[Files]\na\n", "t.ini:5: Name given twice"},
      {kHeader + "Program=\n[Files]\na\n", "t.ini:5: Program is empty"},
      {"[Package]\nName=A\\B\nFolder=f\nSource=s\n[Files]\na\n", "t.ini:1: Name \"A\\B\" is not a valid name"},
      {"[Package]\nName=A\nFolder=..\nSource=s\n[Files]\na\n", "t.ini:1: \"..\" is not a valid name"},
      {"[Package]\nName=A\nFolder=f\nSource=s/../..\n[Files]\na\n", "t.ini:1: \"s/../..\" is not a valid name"},
      {kHeader + "[Files]\n..\\..\\etc\\passwd\n", "t.ini:6: \"..\\..\\etc\\passwd\" is not a valid relative path"},
      {kHeader + "[Files]\n\\Windows\\x.dll\n", "t.ini:6: \"\\Windows\\x.dll\" is not a valid relative path"},
      {kHeader + "[Files]\nHelp\\\\x\n", "t.ini:6: \"Help\\\\x\" is not a valid relative path"},
      {kHeader + "[Files]\nC:x\n", "t.ini:6: \"C:x\" is not a valid relative path"},
      {kHeader + "[Files]\n" + std::string(300, 'x') + "\n", nullptr},
      {kHeader + "[Files]\na=b\n", "t.ini:6: \"a\" is not a valid relative path"},
      {kHeader + "[Files]\n", "t.ini:5: the package lists no file"},
      {kHeader + "Program=other.exe\n[Files]\na\n", "t.ini:1: Program \"other.exe\" is not a listed file"},
      {kHeader + "[Files]\na\n[Once]\nb\n", "t.ini:7: [Once] needs the key that records its files (Once= in [Package])"},
      {kHeader + "Once=Software\\\\Acme\n[Files]\na\n", "t.ini:1: Once \"Software\\\\Acme\" is not a registry key"},
      {kHeader + "Once=Software\\Acme\n[Files]\na\n[Once]\n..\\x\n", "t.ini:9: \"..\\x\" is not a valid relative path"},
  };
  for (const auto& test : cases) {
    CAppPackage package;
    std::string error;
    EXPECT_FALSE(ParsePackage(test.text, &package, &error)) << test.text;
    // A null error means that only the refusal is checked, as for the name of 300 characters.
    if (test.error) {
      EXPECT_EQ(error, test.error);
    }
  }
}
