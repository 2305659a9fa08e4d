// Tokens of rule-set folders: the expansion, each token and the values
// that are refused because they would name a wider folder than meant.

#include "tools/cleanup/PathTokens.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/RegHelpers.h"
#include "platform/Registry.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"
#include "tests/TestDevice.h"
#include "tests/storage/CardTestDevice.h"
#include "tools/cleanup/ExpandTokens.h"
#include "tools/cleanup/FSCollect.h"

namespace {

// The current user's key where the tests store Cache, History and Cookies, read for the tokens
// %IE_CACHE%, %IE_HISTORY% and %IE_COOKIES%.
constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// A resolver with a fixed table, for testing the expansion without a registry. It returns false
// for a token it doesn't know, but true with an empty value for EMPTY; ExpandTokens empties the
// whole path for the first and drops just the token for the second.
class TableResolver : public ITokenResolver {
 public:
  bool ResolveToken(std::string_view token, std::string* value) override {
    auto it = m_values.find(std::string(token));
    if (it == m_values.end()) return false;
    *value = it->second;
    return true;
  }

 private:
  std::map<std::string, std::string> m_values{{"A", "\\Alpha"}, {"EMPTY", ""}};
};

TEST(ExpandTokensTest, ReplacesTokensAndEmptiesThePathForAnUnknownOne) {
  struct Case {
    const char* text;
    const char* expanded;
  };
  // Two signs in a row, or a lone one at the end, form a token with an empty name. The table
  // doesn't hold it, so the text before it is lost as well.
  const Case cases[] = {
      {"\\Temp\\x.tmp", "\\Temp\\x.tmp"},
      {"%A%\\Temp", "\\Alpha\\Temp"},
      {"%A%%A%", "\\Alpha\\Alpha"},
      {"\\x%EMPTY%\\y", "\\x\\y"},
      {"%A", "\\Alpha"},            // no closing sign: the token runs to the end
      {"\\pre%UNKNOWN%\\post", ""},
      {"\\Temp%", ""},              // a lone sign starts a token nobody knows
      {"\\a%%b", ""},
      {"", ""},
  };
  TableResolver resolver;
  for (const Case& c : cases) {
    std::string text = c.text;
    // The result is true even where an unknown token emptied the path, so a caller has to look at
    // the text to notice it.
    EXPECT_TRUE(ExpandTokens(&text, &resolver, '%'));
    EXPECT_EQ(text, c.expanded) << c.text;
  }
  std::string text = "\\a%A%\\b%UNKNOWN%";
  ExpandTokens(&text, nullptr, '%');
  EXPECT_EQ(text, "\\a\\b") << "without a resolver tokens are dropped";
}

class PathTokensTest : public ::testing::Test {
 protected:
  static void SetString(platform::RegKey root, const char* key, const char* name, const char* value) {
    ASSERT_TRUE(RegWriteString(value, key, name, root)) << key << "\\" << name;
  }
  // Tokens are looked up at each call, so a test can change a registry value and expand the same
  // path again with the same collector.
  std::string Expand(const std::string& path) { return m_collect.ExpandPath(path); }

  TestDevice m_device;
  CFSCollect m_collect;
};

TEST_F(PathTokensTest, SpecialFoldersAndBrowserFallbacks) {
  // No browser value is in the registry here. %NETFRONT_CACHE% is the one browser token in the
  // table without a fallback below \Windows, and its path comes out empty, not as the backslash
  // left over. These token names ignore case, as %windows% shows.
  const std::map<std::string, std::string> expected = {
      {"%WINDOWS%\\Temp", "\\Windows\\Temp"},
      {"%windows%", "\\Windows"},
      {"%MY_DOCS%\\x", "\\My Documents\\x"},
      {"%PROG_FILES%", "\\Program Files"},
      {"%IE_CACHE%", "\\Windows\\Temporary Internet Files"},
      {"%IE_HISTORY%", "\\Windows\\History"},
      {"%IE_COOKIES%", "\\Windows\\Cookies"},
      {"%AVANTGO_CACHE%", "\\Windows\\AvantGo"},
      {"%NETFRONT_CACHE%\\", ""},
      {"%PROGRAM_FILES%", ""},
  };
  for (const auto& [path, value] : expected) EXPECT_EQ(Expand(path), value) << path;
}

TEST_F(PathTokensTest, BrowserFoldersFromTheRegistryWhenTheyAreFullPaths) {
  SetString(platform::kHKeyCurrentUser, kShellFolders, "Cache", "\\Storage Card\\IE Cache");
  SetString(platform::kHKeyCurrentUser, kShellFolders, "History", "History");  // not a full path
  // Followed as a path this would lead to the root, so the default folder is used instead.
  SetString(platform::kHKeyCurrentUser, kShellFolders, "Cookies", "\\Windows\\..\\");
  SetString(platform::kHKeyCurrentUser, "Software\\AvantGo", "DatabaseLocation", "\\My Documents\\AvantGo");
  SetString(platform::kHKeyCurrentUser, "Software\\ACCESS\\NetFront31\\BrowserPref", "L2CacheDir", "\\NF31");
  EXPECT_EQ(Expand("%IE_CACHE%\\x"), "\\Storage Card\\IE Cache\\x");
  EXPECT_EQ(Expand("%IE_HISTORY%"), "\\Windows\\History");
  EXPECT_EQ(Expand("%IE_COOKIES%"), "\\Windows\\Cookies");
  EXPECT_EQ(Expand("%AVANTGO_CACHE%"), "\\My Documents\\AvantGo");
  EXPECT_EQ(Expand("%NETFRONT_CACHE%\\x"), "\\NF31\\x");
  SetString(platform::kHKeyCurrentUser, "Software\\ACCESS\\NetFront32\\BrowserPref", "L2CacheDir", "\\NF32");
  EXPECT_EQ(Expand("%NETFRONT_CACHE%\\x"), "\\NF32\\x") << "3.2 comes first";
  // An unusable value doesn't end the search, which goes on to the 3.1 key.
  SetString(platform::kHKeyCurrentUser, "Software\\ACCESS\\NetFront32\\BrowserPref", "L2CacheDir", "\\");
  EXPECT_EQ(Expand("%NETFRONT_CACHE%\\x"), "\\NF31\\x") << "the root alone is no cache folder";
}

TEST_F(PathTokensTest, RegistryValuesMustBeUsablePathParts) {
  SetString(platform::kHKeyLocalMachine, "Software\\Vendor", "Folder", "\\Data");
  SetString(platform::kHKeyLocalMachine, "Software\\Vendor", "Name", "Storage Card");
  SetString(platform::kHKeyLocalMachine, "Software\\Vendor", "Empty", "");
  SetString(platform::kHKeyLocalMachine, "Software\\Vendor", "Up", "..\\..");
  SetString(platform::kHKeyCurrentUser, "Software\\Vendor", "Slashes", "\\\\");
  // The part after the token's last backslash is the value's name, the part before it the key. A
  // value needn't begin with a backslash, as Storage Card shows. An empty or missing one empties
  // the whole path; otherwise the \x behind the token would remain and name a folder in the root.
  const std::map<std::string, std::string> expected = {
      {"%HKEY_LOCAL_MACHINE\\Software\\Vendor\\Folder%\\x", "\\Data\\x"},
      {"%HKLM\\Software\\Vendor\\Folder%", "\\Data"},
      {"\\%HKLM\\Software\\Vendor\\Name%\\Temp", "\\Storage Card\\Temp"},
      {"%HKLM\\Software\\Vendor\\Missing%\\x", ""},
      {"%HKLM\\Software\\Vendor\\Empty%\\x", ""},
      {"%HKLM\\Software\\Vendor\\Up%\\x", ""},
      {"%HKCU\\Software\\Vendor\\Slashes%x", ""},
      {"%hklm\\Software\\Vendor\\Folder%", ""},  // root names compare with case
      {"%HKCR\\Software\\Vendor\\Folder%", ""},
  };
  for (const auto& [path, value] : expected) EXPECT_EQ(Expand(path), value) << path;
}

TEST(PathTokensCardTest, CardsCountStorageCardsOnlyAndFallBackToTheirUsualNames) {
  CardTestDevice device;
  const std::string image = device.MakeCard("card.img", 8 << 20, "-F 16 -s 1");
  // This volume is added first but isn't counted, which makes the SD card number 1. Numbers 2 and
  // 4 have no card and give their usual names, while 5 empties the path.
  device.AddFolderVolume("Built-in Storage", "file-store");
  device.AddCard(image, "SD Card", "DSK1:");
  device.Open();
  CDsk::Refresh();
  CFSUtil::Refresh();
  CFSCollect collect;
  EXPECT_EQ(collect.ExpandPath("\\%CARD1%\\Temp"), "\\SD Card\\Temp");
  EXPECT_EQ(collect.ExpandPath("\\%card2%"), "\\Storage Card2");
  EXPECT_EQ(collect.ExpandPath("\\%CARD4%"), "\\Storage Card4");
  EXPECT_EQ(collect.ExpandPath("\\%CARD5%"), "");

  CardTestDevice empty;
  empty.Open();
  // After this refresh the first device's card no longer counts, and the same collector gives the
  // usual name for number 1, which has no digit.
  CFSUtil::Refresh();
  EXPECT_EQ(collect.ExpandPath("\\%CARD1%"), "\\Storage Card");
  EXPECT_EQ(collect.ExpandPath("\\%CARD2%"), "\\Storage Card2");
}

}  // namespace
