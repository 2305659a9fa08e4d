/*
 * Checks CFSUtil and CCrc32, from plain text functions up to volume tables built from real FAT
 * images. The first tests run tables of inputs and expected results and need no device.
 * FSUtilDeviceTest adds a temporary device: files are written through host paths and read back
 * through device paths, and folder walks are recorded by IEnumFS callbacks. The cycle tests damage
 * a directory entry of an image before it is attached as a card. The volume tests need the card
 * description complete before the device is opened, and CDsk initialized before CFSUtil, because
 * volumes are matched against the cards found.
 */
#include "storage/FSUtil.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "platform/host/blockdevice/BlockDevice.h"
#include "platform/host/cardfat/FatFileSystem.h"
#include "platform/host/description/DeviceDescription.h"
#include "storage/Crc32.h"
#include "tests/TestDevice.h"
#include "tests/storage/CardTestDevice.h"

namespace {

// Matching ignores case, also beyond ASCII, but an accented letter does not match its plain form.
// '*' may stand for nothing, while '?' needs exactly one character: "a*?" takes "ab" and refuses
// "a". The mask has to cover the whole name, so "ab" does not match "abc".
TEST(WildMatchTest, StarTakesAnyRunOfCharacters) {
  struct Case {
    const char* name;
    const char* mask;
    bool expected;
  };
  const Case cases[] = {
      {"report.txt", "*.txt", true},
      {"REPORT.TXT", "*.txt", true},
      {"file.tmp", "*.tmp", true},
      {"a.b.tmp", "*.tmp", true},  // the text after '*' is tried at every '.'
      {"Letter v1.2.doc", "*.doc", true},
      {"Letter v1.2.docx", "*.doc", false},
      {"abc", "a?c", true},
      {"abc", "*", true},
      {"", "", true},
      {"", "*", true},
      {"a", "", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"Abc", "a*", true},
      {"xAy", "*ay", true},
      {"ab", "a*?", true},
      {"a", "a*?", false},
      {"aXbXc", "a*b*c", true},
      {"aXbXd", "a*b*c", false},
      {"\xc3\xa9t\xc3\xa9", "?t?", true},  // '?' is one character, not one byte
      {"\xc3\x84rger.TMP", "\xc3\xa4*.tmp", true},
      {"\xc3\x84rger.tmp", "a*", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFSUtil::WildMatch(c.name, c.mask), c.expected) << c.name << " / " << c.mask;
}

// A base matches a longer path only at a folder boundary: "\Storage Cards" begins with the text
// "\Storage Card", but the next character is 's' and not a backslash. The root is the exception
// among bases that end in a backslash, since with sub-folders it takes in any path below it.
TEST(PathMatchTest, EqualityAndFolderBoundaries) {
  struct Case {
    const char* path;
    const char* base;
    bool bWithSubfolders;
    bool expected;
  };
  const Case cases[] = {
      {"\\Storage Card\\x", "\\Storage Card", true, true},
      {"\\storage card\\X", "\\Storage Card", true, true},
      {"\\Storage Card", "\\Storage Card", true, true},
      {"\\Storage Cards", "\\Storage Card", true, false},
      {"\\Storage Card\\x", "\\Storage Card\\", true, false},  // a base with a backslash matches only itself
      {"\\Storage Card\\", "\\Storage Card\\", true, true},
      {"\\anything\\at\\all", "\\", true, true},
      {"\\Storage Card\\x", "\\Storage Card", false, false},
      {"\\STORAGE CARD", "\\Storage Card", false, true},
      {"\\Stor", "\\Storage Card", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFSUtil::PathMatch(c.path, c.base, c.bWithSubfolders), c.expected)
        << c.path << " / " << c.base << " / " << c.bWithSubfolders;
}

// Paths from outside take one form before they are used or compared;
// whether a path was relative is decided on the text as given.
TEST(CanonicalPathTest, EverySpellingTakesOneForm) {
  using Relative = CFSUtil::Relative;
  // ".." is resolved step by step from the root. In "\Temp\..\..\Windows" the first one leads back
  // to the root and the second would climb above it, so the path is refused. kRefused turns away a
  // path without a leading slash of either kind, while kFromRoot puts such a path below the root.
  struct Case {
    const char* path;
    Relative relative;
    const char* canonical;  // nullptr: refused
  };
  const Case cases[] = {
      {"\\Program Files\\Klemmick", Relative::kFromRoot, "\\Program Files\\Klemmick"},
      {"/Program Files/Klemmick", Relative::kFromRoot, "\\Program Files\\Klemmick"},
      {"\\Program Files\\.\\Klemmick", Relative::kFromRoot, "\\Program Files\\Klemmick"},
      {"\\Program Files\\\\Klemmick\\", Relative::kFromRoot, "\\Program Files\\Klemmick"},
      {"Temp\\Keep", Relative::kFromRoot, "\\Temp\\Keep"},
      {"\\Temp\\Old\\..\\Keep", Relative::kFromRoot, "\\Temp\\Keep"},
      {"\\Temp\\..", Relative::kFromRoot, "\\"},
      {"/", Relative::kFromRoot, "\\"},
      {".", Relative::kFromRoot, "\\"},
      {"\\Temp\\Keep. ", Relative::kFromRoot, "\\Temp\\Keep. "},  // names keep their dots and spaces
      {"\\..", Relative::kFromRoot, nullptr},
      {"\\Temp\\..\\..\\Windows", Relative::kFromRoot, nullptr},
      {"..\\Windows", Relative::kFromRoot, nullptr},
      {"", Relative::kFromRoot, nullptr},
      {"My Documents\\thesis.doc", Relative::kRefused, nullptr},
      {"/My Documents/thesis.doc", Relative::kRefused, "\\My Documents\\thesis.doc"},
      {"\\", Relative::kRefused, "\\"},
      {"\\Temp/Keep", Relative::kFromRoot, "\\Temp\\Keep"},
      {"\\Temp\\.Keep\\..x", Relative::kFromRoot, "\\Temp\\.Keep\\..x"},
  };
  for (const Case& c : cases) {
    // The marker shows that a refused path leaves the caller's string as it was; an accepted one
    // replaces it.
    std::string canonical = "untouched";
    const bool ok = CFSUtil::MakeCanonical(c.path, c.relative, &canonical);
    EXPECT_EQ(ok, c.canonical != nullptr) << c.path;
    EXPECT_EQ(canonical, c.canonical ? c.canonical : "untouched") << c.path;
    // A path is taken as canonical exactly when it is its own canonical form.
    EXPECT_EQ(CFSUtil::IsCanonical(c.path), c.canonical && std::string_view(c.canonical) == c.path) << c.path;
  }
}

TEST(PathOperationsTest, SplitAndJoinTexts) {
  using Op = std::string (*)(std::string_view);
  // The functions share one signature, so a single table can drive them, and opName tells in a
  // failure message which one was called.
  struct Case {
    const char* opName;
    Op op;
    const char* input;
    const char* expected;
  };
  // Strip takes off one backslash at most and keeps a lone root. Root and BelowRoot split the same
  // path in two, "\Storage Card\a\b" into "\Storage Card" and "\a\b", and both give an empty text
  // when the path does not start with a backslash.
  const Case cases[] = {
      {"Strip", CFSUtil::StripTrailingBackslash, "\\a\\", "\\a"},
      {"Strip", CFSUtil::StripTrailingBackslash, "\\", "\\"},
      {"Strip", CFSUtil::StripTrailingBackslash, "\\a\\\\", "\\a\\"},
      {"Strip", CFSUtil::StripTrailingBackslash, "", ""},
      {"FileName", CFSUtil::GetFileNamePart, "\\a\\b.txt", "b.txt"},
      {"FileName", CFSUtil::GetFileNamePart, "b.txt", "b.txt"},
      {"FileName", CFSUtil::GetFileNamePart, "\\a\\", ""},
      {"Root", CFSUtil::GetRootFolder, "\\Storage Card\\a\\b", "\\Storage Card"},
      {"Root", CFSUtil::GetRootFolder, "\\file.txt", "\\file.txt"},
      {"Root", CFSUtil::GetRootFolder, "\\", ""},
      {"Root", CFSUtil::GetRootFolder, "a\\b", ""},
      {"BelowRoot", CFSUtil::GetPathBelowRoot, "\\Storage Card\\a\\b", "\\a\\b"},
      {"BelowRoot", CFSUtil::GetPathBelowRoot, "\\Storage Card", "\\"},
      {"BelowRoot", CFSUtil::GetPathBelowRoot, "a\\b", ""},
      {"BelowRoot", CFSUtil::GetPathBelowRoot, "", ""},
      {"Parent", CFSUtil::GetParentFolder, "\\a\\b", "\\a"},
      {"Parent", CFSUtil::GetParentFolder, "\\a", "\\"},
      {"Parent", CFSUtil::GetParentFolder, "\\a\\", "\\a\\"},
      {"Parent", CFSUtil::GetParentFolder, "a", ""},
      {"ValidName", CFSUtil::MakeValidFileName, "a\\b/c:d*e?f<g>h|i.txt", "a_b_c_d_e_f_g_h_i.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.op(c.input), c.expected) << c.opName << "(" << c.input << ")";
}

// nRawIndex keeps its default, which the matching reads as not yet assigned to a device. Setting
// it to an index, as the test below does with 0, takes the volume out of the choice.
FATINFO CardVolume(uint32_t sectors) {
  FATINFO volume;
  volume.bStorageCard = true;
  volume.dwTotalSectors = sectors;
  return volume;
}

// The limit is inclusive: for a device of 1000000 sectors, a volume of 900000 is accepted and one
// of 899999 is not. The result is the position in the list passed in, or -1 when nothing fits.
TEST(FindVolumeOnDeviceTest, ClosestWithinATenth) {
  FATINFO tooSmall = CardVolume(899999);
  FATINFO justInside = CardVolume(900000);
  EXPECT_EQ(CFSUtil::FindVolumeOnDevice(1000000, {&tooSmall}), -1);
  EXPECT_EQ(CFSUtil::FindVolumeOnDevice(1000000, {&justInside}), 0);

  FATINFO far = CardVolume(950000);
  FATINFO near = CardVolume(990000);
  // Lies 10000 sectors above the device size, just as far as near lies below it. Both orders are
  // tried below, so the winner is shown to depend on list position and not on the side.
  FATINFO tieAbove = CardVolume(1010000);
  EXPECT_EQ(CFSUtil::FindVolumeOnDevice(1000000, {&far, &near}), 1);
  EXPECT_EQ(CFSUtil::FindVolumeOnDevice(1000000, {&near, &tieAbove}), 0);  // a tie keeps the first
  EXPECT_EQ(CFSUtil::FindVolumeOnDevice(1000000, {&tieAbove, &near}), 0);

  FATINFO fileStore = CardVolume(1000000);
  fileStore.bStorageCard = false;
  FATINFO taken = CardVolume(1000000);
  taken.nRawIndex = 0;
  // The first two have exactly the right size and are still passed over, one for not being a
  // storage card and one for having a device already. That leaves far at position 2, although it
  // is 50000 sectors off.
  EXPECT_EQ(CFSUtil::FindVolumeOnDevice(1000000, {&fileStore, &taken, &far}), 2);
  EXPECT_EQ(CFSUtil::FindVolumeOnDevice(0, {}), -1);
}

TEST(Crc32Test, StandardCheckValues) {
  const std::pair<std::string, uint32_t> cases[] = {{"", 0},
                                                    {"abc", 0x352441C2},
                                                    {"123456789", 0xCBF43926},
                                                    {"The quick brown fox jumps over the lazy dog", 0x414FA339}};
  for (const auto& [text, expected] : cases) {
    CCrc32 crc;
    crc.Update(text.data(), text.size());
    EXPECT_EQ(crc.Value(), expected) << text;
    // Fed in pieces that do not fall on eight-byte steps.
    CCrc32 pieces;
    // The last sentence has 43 characters, so it goes in as eight pieces of five and one of three;
    // min keeps the last piece within the text. For the empty text Update is not called at all,
    // and the value must still be 0.
    for (size_t at = 0; at < text.size(); at += 5) pieces.Update(text.data() + at, std::min<size_t>(5, text.size() - at));
    EXPECT_EQ(pieces.Value(), expected) << text;
  }
}

class FSUtilDeviceTest : public ::testing::Test {
 protected:
  // Takes a path with forward slashes below the device's store, creates the folders on the way and
  // replaces a file that exists. Binary mode keeps the bytes as given, which the CRC and size
  // checks depend on.
  void Write(const std::string& relative, const std::string& content) {
    std::filesystem::create_directories(m_device.StorePath(relative).parent_path());
    std::ofstream(m_device.StorePath(relative), std::ios::binary) << content;
  }

  TestDevice m_device;
};

TEST_F(FSUtilDeviceTest, CalcFileCRCOfFilesAcrossBlocks) {
  Write("abc.bin", "abc");
  Write("empty.bin", "");
  std::string big(40000, '\0');  // spans three reads of the CRC buffer
  // Starts 3, 10, 17 and runs through all 256 byte values before it repeats, so bytes above 0x7F
  // are part of the checksum too.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  Write("big.bin", big);
  const std::pair<const char*, uint32_t> cases[] = {
      {"\\abc.bin", 0x352441C2}, {"\\empty.bin", 0}, {"\\big.bin", 0xB2FD1236}};
  for (const auto& [path, expected] : cases) {
    // Starts at a value that is not expected anywhere, so the 0 of the empty file must really have
    // been written. The missing file below is checked the same way: a failure also sets the result
    // to 0.
    uint32_t crc = 1;
    EXPECT_TRUE(CFSUtil::CalcFileCRC(path, &crc)) << path;
    EXPECT_EQ(crc, expected) << path;
  }
  uint32_t crc = 1;
  EXPECT_FALSE(CFSUtil::CalcFileCRC("\\missing.bin", &crc));
  EXPECT_EQ(crc, 0u);
}

// Records the walk as "folder|name" and refuses the first entry of the
// folder named stopIn.
class Recorder : public IEnumFS {
 public:
  explicit Recorder(std::string stopIn = "") : m_stopIn(std::move(stopIn)) {}
  // The entry is recorded before the decision, so the one that is refused still appears in seen.
  bool EnumItemFS(const platform::FindData& data, const std::string& folder) override {
    seen.push_back(folder + "|" + data.strFileName);
    return folder != m_stopIn;
  }
  std::vector<std::string> seen;

 private:
  std::string m_stopIn;
};

bool Contains(const std::vector<std::string>& items, const std::string& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

TEST_F(FSUtilDeviceTest, EnumerateFSRecursionMaskAndStops) {
  Write("walk/a/one.txt", "1");
  Write("walk/a/two.txt", "2");
  Write("walk/b.txt", "3");
  Write("walk/c.dat", "4");

  Recorder all;
  EXPECT_TRUE(CFSUtil::EnumerateFS("\\walk", "*.*", &all, true));
  // The folder a itself and its two files, b.txt and c.dat. The name "a" has no dot, and "*.*"
  // still reports and enters it.
  EXPECT_EQ(all.seen.size(), 5u);
  EXPECT_TRUE(Contains(all.seen, "\\walk\\a|one.txt"));
  EXPECT_TRUE(Contains(all.seen, "\\walk|c.dat"));

  // A folder is entered only when its own name matches the mask.
  Recorder texts;
  EXPECT_TRUE(CFSUtil::EnumerateFS("\\walk\\", "*.txt", &texts, true));
  // The folder is handed to the callback spelled as the caller gave it, here with its trailing
  // backslash. one.txt and two.txt are absent although they match, because the walk did not get
  // into a.
  EXPECT_EQ(texts.seen, std::vector<std::string>{"\\walk\\|b.txt"});

  // A stop inside the sub-folder ends that folder only.
  Recorder stopper("\\walk\\a");
  EXPECT_TRUE(CFSUtil::EnumerateFS("\\walk", "*", &stopper, true));
  // The folder a, the first of its two files, b.txt and c.dat. The walk as a whole still returns
  // true.
  EXPECT_EQ(stopper.seen.size(), 4u);
  EXPECT_TRUE(Contains(stopper.seen, "\\walk|b.txt"));
  EXPECT_TRUE(Contains(stopper.seen, "\\walk|c.dat"));

  Recorder none;
  // A folder that does not exist counts as an empty walk and succeeds; a null callback is what
  // makes the call fail.
  EXPECT_TRUE(CFSUtil::EnumerateFS("\\nowhere", "*", &none, true));
  EXPECT_TRUE(none.seen.empty());
  EXPECT_FALSE(CFSUtil::EnumerateFS("\\walk", "*", nullptr, true));
}

// Records the walk as Recorder does, and each entry's size, attributes and
// whether it has a write time; wants the details of *.txt files alone.
class TextDetails : public IEnumFS {
 public:
  bool EnumItemFS(const platform::FindData& data, const std::string& folder) override {
    seen.push_back(folder + "|" + data.strFileName);
    // One line per entry: the size in decimal, the attributes in hexadecimal and whether a write
    // time is set. seen and facts grow together, so a position in one is valid in the other.
    facts.push_back(fmt::format("{} {:x} {}", data.qwFileSize, data.dwFileAttributes, data.ftLastWriteTime != 0));
    return true;
  }
  // Asked with the brief data of an entry, of which the name is enough to decide. WildMatch
  // ignores case, so "Two.TXT" is wanted as well.
  bool WantsDetails(const platform::FindData& brief, const std::string&) override {
    return CFSUtil::WildMatch(brief.strFileName, "*.txt");
  }
  std::vector<std::string> seen;
  std::vector<std::string> facts;
};

TEST_F(FSUtilDeviceTest, AWalkLooksUpOnlyTheEntriesItsCallbackWants) {
  Write("walk/a/one.txt", "1");
  Write("walk/a/Two.TXT", "22");
  Write("walk/b.dat", "333");
  // Enough wanted files in one folder for the lookups to be shared out.
  for (int n = 0; n < 200; ++n) Write("walk/many/f" + std::to_string(n) + (n % 2 ? ".txt" : ".dat"), "4444");
  ASSERT_TRUE(platform::FileSystem::SetAttributes("\\walk\\a\\Two.TXT", platform::kAttrHidden));
  ASSERT_TRUE(platform::FileSystem::SetAttributes("\\walk\\b.dat", platform::kAttrHidden));

  Recorder all;
  ASSERT_TRUE(CFSUtil::EnumerateFS("\\walk", "*.*", &all, true));
  TextDetails texts;
  ASSERT_TRUE(CFSUtil::EnumerateFS("\\walk", "*.*", &texts, true));
  // Being selective about details must not change which entries are reported or their order, even
  // with the 100 wanted files among the 200 in the folder many.
  EXPECT_EQ(texts.seen, all.seen);
  ASSERT_EQ(texts.facts.size(), all.seen.size());
  // Looks an entry up by its recorded name. The entry has to be in seen, since the position found
  // is used as an index without a check.
  const auto factsOf = [&](const std::string& entry) {
    return texts.facts[std::find(texts.seen.begin(), texts.seen.end(), entry) - texts.seen.begin()];
  };
  // Two bytes, the hidden attribute (2) and a write time. By contrast b.dat below holds three
  // bytes but reports size 0 and no time, while its hidden attribute is still there.
  EXPECT_EQ(factsOf("\\walk\\a|Two.TXT"), "2 2 true");
  EXPECT_EQ(factsOf("\\walk\\many|f199.txt"), "4 20 true");
  // The others come with their names and attributes alone.
  EXPECT_EQ(factsOf("\\walk|b.dat"), "0 2 false");
  EXPECT_EQ(factsOf("\\walk\\many|f198.dat"), "0 20 false");
  EXPECT_EQ(factsOf("\\walk|many"), "0 10 false");
}

TEST_F(FSUtilDeviceTest, EnumerateFSStopsAtThePathLimit) {
  // Folders of 60 characters: the fifth one's listing pattern passes 259.
  const std::string name(60, 'n');
  std::string deep = "deep";
  for (int level = 1; level <= 5; ++level) deep += "/" + name;
  Write(deep + "/unseen.txt", "x");
  StartTestLog({"AppLog_LogWarn"});

  Recorder walk;
  EXPECT_TRUE(CFSUtil::EnumerateFS("\\deep", "*.*", &walk, true));
  ASSERT_EQ(walk.seen.size(), 5u);
  // The last entry seen is the fifth folder, recorded as its parent, '|' and its name. The parent
  // part is cut out and joined with the name to get the path that the warning must quote.
  const std::string fifth = walk.seen.back().substr(0, walk.seen.back().find('|')) + "\\" + name;
  EXPECT_EQ(TestLogLines(m_device), std::vector<std::string>{"warn:   Path '" + fifth +
                                                             "\\*.*' is longer than 259 characters, not listing it..."});
}

TEST_F(FSUtilDeviceTest, SizesAbove4GiBStayWhole) {
  // Does not fit 32 bits: a size cut down to its lower half would come out as 1 GiB.
  constexpr uint64_t kFiveGiB = 5ull << 30;
  Write("huge.bin", "");
  std::filesystem::resize_file(m_device.StorePath("huge.bin"), kFiveGiB);  // sparse
  EXPECT_EQ(CFSUtil::GetFileSize("\\huge.bin"), kFiveGiB);
  EXPECT_EQ(CFSUtil::GetSizeOnDisk("\\huge.bin"), kFiveGiB);
}

TEST_F(FSUtilDeviceTest, DeleteFileClearsProtectiveAttributes) {
  Write("locked.txt", "x");
  ASSERT_TRUE(platform::FileSystem::SetAttributes("\\locked.txt",
                                                  platform::kAttrReadOnly | platform::kAttrHidden |
                                                      platform::kAttrSystem));
  EXPECT_TRUE(CFSUtil::DeleteFile("\\locked.txt", "locked.txt", true));
  EXPECT_FALSE(CFSUtil::FileExists("\\locked.txt"));
  // The file is gone after the first call, so deleting it again has to fail.
  EXPECT_FALSE(CFSUtil::DeleteFile("\\locked.txt", "", false));
}

TEST_F(FSUtilDeviceTest, AFailedDeleteLeavesTheAttributesAsTheyWere) {
  Write("kept.txt", "x");
  const uint32_t dwAttributes = platform::kAttrReadOnly | platform::kAttrHidden;
  ASSERT_TRUE(platform::FileSystem::SetAttributes("\\kept.txt", dwAttributes));
  // Set after the test's own SetAttributes call. The delete fails once the protection has been
  // lifted, which is the point where the attributes have to be put back.
  platform::TestHooks::FailRequest("FileSystem::DeleteFile", platform::kErrorSharingViolation);
  EXPECT_FALSE(CFSUtil::DeleteFile("\\kept.txt", "", false));
  // Putting the attributes back happens after the failed delete and must not hide its error code
  // from the caller.
  EXPECT_EQ(platform::LastErrorCode(), platform::kErrorSharingViolation);
  EXPECT_TRUE(CFSUtil::FileExists("\\kept.txt"));
  EXPECT_EQ(platform::FileSystem::GetAttributes("\\kept.txt"), dwAttributes);
}

// A protection that cannot be lifted keeps the file; one that cannot be
// put back after a failed delete is told.
TEST_F(FSUtilDeviceTest, AttributesThatCannotBeChangedKeepTheFileAndAreTold) {
  struct Case {
    const char* pszWhat;
    int nSetSkip;       // SetAttributes calls that still work
    bool bDeleteFails;
    uint32_t dwAfter;   // the attributes the file is left with
    bool bWarned;       // a line says they could not be put back
  };
  const uint32_t dwProtected = platform::kAttrReadOnly | platform::kAttrHidden;
  // With no call let through, lifting the protection fails: the delete ends with access denied and
  // the attributes are unchanged. With one let through, lifting works, the delete fails, and the
  // second SetAttributes call, which should restore them, fails too. The file is then left with
  // the archive attribute alone.
  const Case cases[] = {
      {"lifting the protection", 0, false, dwProtected, false},
      {"putting it back", 1, true, platform::kAttrArchive, true},
  };
  StartTestLog({"AppLog_LogWarn"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    Write("kept.txt", "x");
    ASSERT_TRUE(platform::FileSystem::SetAttributes("\\kept.txt", dwProtected));
    // Armed after the test has set its own attributes, so that call does not use up one of the
    // skipped ones.
    platform::TestHooks::FailRequest("FileSystem::SetAttributes", platform::kErrorAccessDenied, 1, c.nSetSkip);
    if (c.bDeleteFails) platform::TestHooks::FailRequest("FileSystem::DeleteFile", platform::kErrorSharingViolation);
    EXPECT_FALSE(CFSUtil::DeleteFile("\\kept.txt", "", false));
    EXPECT_EQ(platform::LastErrorCode(),
              c.bDeleteFails ? platform::kErrorSharingViolation : platform::kErrorAccessDenied);
    EXPECT_TRUE(CFSUtil::FileExists("\\kept.txt"));
    EXPECT_EQ(platform::FileSystem::GetAttributes("\\kept.txt"), c.dwAfter);
    // The log is started once, ahead of the loop, so lines of an earlier case are still in it. The
    // case that expects a warning therefore has to stay last.
    const std::vector<std::string> lines = TestLogLines(m_device);
    const bool bWarned = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("could not be put back") != std::string::npos;
    });
    EXPECT_EQ(bWarned, c.bWarned);
    // Hooks that are still armed would hit the cleanup below. The protection is then taken off
    // before the delete, and the next case writes the file anew.
    platform::TestHooks::Reset();
    ASSERT_TRUE(platform::FileSystem::SetAttributes("\\kept.txt", platform::kAttrNormal));
    ASSERT_TRUE(platform::FileSystem::DeleteFile("\\kept.txt"));
  }
}

TEST_F(FSUtilDeviceTest, SizesOutsideCardsAreUnrounded) {
  Write("seven.bin", "1234567");
  // No cluster rounding outside a card: seven bytes take seven bytes on disk, unlike the one-byte
  // file on the FAT12 card further down, which takes 4096.
  EXPECT_EQ(CFSUtil::GetFileSize("\\seven.bin"), 7u);
  EXPECT_EQ(CFSUtil::GetSizeOnDisk("\\seven.bin"), 7u);
  EXPECT_EQ(CFSUtil::GetFileSize("\\missing.bin"), 0u);
  EXPECT_EQ(CFSUtil::GetVolumeType(""), CFSUtil::kVolumeNone);
  EXPECT_EQ(CFSUtil::GetVolumeType("\\seven.bin"), CFSUtil::kVolumeNone);
  const float percent = CFSUtil::GetBytesPercentOfVolume("\\seven.bin", 7, true);
  EXPECT_GT(percent, 0.0f);
  EXPECT_LT(percent, 1.0f);
  EXPECT_FALSE(CFSUtil::IsOnMountedVolume("\\seven.bin"));
  EXPECT_EQ(CFSUtil::GetFolderName(1), "");
}

// Points the entry shortName11 of the folder `parent` of a FAT16 image at
// the clusters of the folder `target`.
void PointFolderAt(const std::string& image, const std::string& parent, const std::string& shortName11,
                   const std::string& target) {
  platform::FindData parentData, targetData;
  platform::host::FatBootSector boot;
  {
    // The mount lasts for this block only, so it is gone before the image is changed as a host
    // file. The boot sector is copied out because the offsets below need it.
    std::string error;
    auto fs = platform::host::FatFileSystem::Mount(
        platform::host::BlockDevice::Open(image, 512, 0, 0, false, &error),
        platform::host::DeviceDescription().dwOemCodePage, &error);
    ASSERT_TRUE(fs) << error;
    ASSERT_TRUE(fs->GetFileInfo(parent, &parentData));
    ASSERT_TRUE(fs->GetFileInfo(target, &targetData));
    boot = fs->BootSector();
  }
  const std::string bytes = fatimage::ReadHostFile(image);
  // For these folders dwOID is the number of the first cluster. Just that one cluster of the
  // parent is searched, so parent must be a folder with a cluster of its own, not the fixed root
  // area of a FAT16 volume.
  const uint64_t start = boot.ClusterSector(parentData.dwOID) * boot.bytesPerSector;
  for (uint64_t at = start; at < start + boot.ClusterBytes(); at += 32) {
    // Directory entries are 32 bytes long and begin with the name as eight plus three characters,
    // padded with spaces and without a dot. That is why callers pass "C" followed by ten spaces.
    if (bytes.compare(at, 11, shortName11) != 0) continue;
    std::fstream file(image, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at + 26));
    // Bytes 26 and 27 of an entry hold the first cluster, low byte first: cluster 5 is written as
    // 05 00. Two bytes are enough for FAT16.
    const char cluster[2] = {static_cast<char>(targetData.dwOID & 0xFF), static_cast<char>(targetData.dwOID >> 8)};
    file.write(cluster, 2);
    return;
  }
  ADD_FAILURE() << "no entry " << shortName11 << " in " << parent;
}

// A card of the given folders and a/b/file.txt, whose entry shortName11 in
// parent is pointed at target, opened as the device's storage card.
class EnumerateFSCycleTest : public ::testing::Test {
 protected:
  // Folders must be listed parents first, as they are made one by one. The entry is redirected
  // after the last regular write to the image, and the card is attached and the device opened
  // after that, so the walk meets the damaged state.
  void OpenCard(std::initializer_list<const char*> folders, const std::string& parent,
                const std::string& shortName11, const std::string& target) {
    // One sector per cluster gives about 16000 clusters in 8 MiB, well above the 4085 below which
    // a volume would count as FAT12. PointFolderAt relies on the FAT16 layout.
    const std::string image = m_cards.MakeCard("damaged.img", 8 << 20, "-F 16 -s 1");
    for (const char* folder : folders) ASSERT_EQ(fatimage::MakeFolder(image, folder).exitCode, 0);
    ASSERT_EQ(fatimage::PutFile(image, "a/b/file.txt", "x").exitCode, 0);
    PointFolderAt(image, parent, shortName11, target);
    m_cards.AddCard(image, "Storage Card", "DSK1:");
    m_cards.Open();
  }

  CardTestDevice m_cards;
};

TEST_F(EnumerateFSCycleTest, AFolderLeadingBackToAnAncestorIsNotEntered) {
  ASSERT_NO_FATAL_FAILURE(OpenCard({"a", "a/b", "a/b/c"}, "a\\b", "C          ", "a"));

  Recorder walk;
  EXPECT_TRUE(CFSUtil::EnumerateFS("\\Storage Card", "*.*", &walk, true));
  // c is reported but not entered. Its cluster is that of a, so entering it would show b again,
  // then c inside that, without end.
  EXPECT_EQ(walk.seen, (std::vector<std::string>{"\\Storage Card|a", "\\Storage Card\\a|b", "\\Storage Card\\a\\b|c",
                                                 "\\Storage Card\\a\\b|file.txt"}));
  EXPECT_TRUE(
      m_cards.Logged("warn:   Folder '\\Storage Card\\a\\b\\c' leads back to a folder above it, not entering it..."));

  // Started below the loop, the walk knows its start folder too.
  Recorder inner;
  EXPECT_TRUE(CFSUtil::EnumerateFS("\\Storage Card\\a", "*.*", &inner, true));
  // b, c and file.txt. If the start folder were not remembered, c would pass as new and b would be
  // reported a second time.
  EXPECT_EQ(inner.seen.size(), 3u);
}

// Two entries naming one folder: it is listed once, as a chain of such
// folders would double the walk at every level.
TEST_F(EnumerateFSCycleTest, AFolderNamedByTwoEntriesIsListedOnce) {
  ASSERT_NO_FATAL_FAILURE(OpenCard({"a", "a/b", "a/c"}, "a", "C          ", "a\\b"));

  Recorder walk;
  EXPECT_TRUE(CFSUtil::EnumerateFS("\\Storage Card", "*.*", &walk, true));
  // The contents of b come before c, since a folder is walked as soon as it is reported. c is not
  // above itself here, so a check of the ancestors alone would let it in and list file.txt twice.
  EXPECT_EQ(walk.seen, (std::vector<std::string>{"\\Storage Card|a", "\\Storage Card\\a|b",
                                                 "\\Storage Card\\a\\b|file.txt", "\\Storage Card\\a|c"}));
  EXPECT_TRUE(m_cards.Logged(
      "warn:   Folder '\\Storage Card\\a\\c' is a folder already listed under another name, not entering it again..."));
}

}  // namespace

namespace {

class VolumeTableTest : public ::testing::Test {
 protected:
  // Both tables are reached through static calls and would outlast the fixture, so they are
  // dropped before the next test describes other cards.
  void TearDown() override {
    CFSUtil::Finalize();
    CDsk::ReleaseMemory();
  }

  // Call this after the last AddCard or AddFolderVolume, as Open writes the description collected
  // so far. The cards come before the volumes, because each volume looks for its raw device among
  // them.
  void Start() {
    m_cards.Open();
    ASSERT_TRUE(CDsk::Initialize());
    ASSERT_TRUE(CFSUtil::Initialize());
  }

  CardTestDevice m_cards;
};

TEST_F(VolumeTableTest, EveryKindOfVolumeAndItsRawDevice) {
  const std::string fat12 = m_cards.MakeCard("fat12.img", 2ull << 20, "-F 12 -s 8");
  ASSERT_EQ(fatimage::PutFile(fat12, "one.bin", "1").exitCode, 0);
  m_cards.AddCard(fat12, "Storage Card", "DSK1:");
  m_cards.AddCard(m_cards.MakeCard("fat16.img", 16ull << 20, "-F 16 -s 2"), "Storage Card2", "DSK2:");
  // With one sector per cluster, 40 MiB gives around 80000 clusters, above the 65525 that FAT32
  // needs.
  m_cards.AddCard(m_cards.MakeCard("fat32.img", 40ull << 20, "-F 32 -s 1"), "Storage Card3", "SDM1:");
  m_cards.AddFolderVolume("Built-in Storage", "file-store");
  m_cards.AddFolderVolume("Network", "network");
  Start();

  ASSERT_EQ(CFSUtil::GetVolumeCount(), 5);
  ASSERT_EQ(CDsk::GetCardCount(), 3);
  const std::pair<const char*, uint32_t> types[] = {
      {"\\Storage Card", CFSUtil::kVolumeFAT12},     {"\\Storage Card2\\", CFSUtil::kVolumeFAT16},
      {"\\storage card3", CFSUtil::kVolumeFAT32},    {"\\Built-in Storage", CFSUtil::kVolumeFileStore},
      {"\\Network", CFSUtil::kVolumeNetwork},        {"\\Windows", CFSUtil::kVolumeNone}};
  for (const auto& [root, type] : types) EXPECT_EQ(CFSUtil::GetVolumeType(root), type) << root;

  const FATINFO* pFI = CFSUtil::FindVolumeByFolder("Storage Card3");
  ASSERT_NE(pFI, nullptr);
  EXPECT_TRUE(pFI->bStorageCard);
  EXPECT_EQ(pFI->strFATType, "FAT32");
  EXPECT_EQ(pFI->strFATTypeLine, "File system: FAT32");
  EXPECT_EQ(pFI->dwClusterSize, 512u);
  EXPECT_EQ(pFI->dwRootCluster, 2u);
  EXPECT_EQ(pFI->dwUsedClusters + pFI->dwFreeClusters, pFI->dwUsableClusters);
  // The total is counted from the usable clusters, so the boot sector and the tables of the volume
  // are not part of it.
  EXPECT_EQ(pFI->qwTotalBytes, uint64_t{pFI->dwUsableClusters} * 512);
  const DSKINFO* pDI = CDsk::GetCardDI(pFI->nRawIndex);
  ASSERT_NE(pDI, nullptr);
  EXPECT_EQ(pDI->strDevice, "SDM1:");
  // The two tables point at each other by index: nRawIndex leads from the volume to the card, and
  // nVolumeIndex must lead back to the same volume.
  EXPECT_EQ(CFSUtil::GetVolumeFI(pDI->nVolumeIndex), pFI);
  EXPECT_EQ(CFSUtil::GetRawDeviceName("Storage Card3"), pDI);
  EXPECT_EQ(CFSUtil::FindRawResource("sdm1:"), pDI);
  EXPECT_EQ(CFSUtil::FindRawResource("DSK9:"), nullptr);

  const FATINFO* pStore = CFSUtil::FindVolumeByFolder("Built-in Storage");
  ASSERT_NE(pStore, nullptr);
  EXPECT_TRUE(pStore->bFileStore);
  EXPECT_EQ(pStore->strFATType, "File Store");
  // A folder volume has no cluster figures, so its size is a marker value that is shown as "N/A".
  // Code that computes with sizes has to test for it first.
  EXPECT_EQ(pStore->qwTotalBytes, CFSUtil::kUnknownSize);
  EXPECT_EQ(pStore->strTotalSize, "N/A");
  EXPECT_EQ(CFSUtil::FindVolumeByFolder("Network")->strFATType, "Network");
  EXPECT_EQ(CFSUtil::GetRawDeviceName("Network"), nullptr);
  // The count in this line covers all five volumes, the two folder volumes included, while CDsk
  // counts three cards.
  EXPECT_TRUE(m_cards.Logged("note: 5 flash card(s) found..."));
  EXPECT_TRUE(m_cards.Logged("warn:   No matching raw device for volume '\\Built-in Storage\\VOL:'"));
  EXPECT_TRUE(m_cards.Logged("note:   Assuming \"\\Network\\VOL:\" is a network drive..."));

  // A 1-byte file takes a whole 4096-byte cluster of the FAT12 card.
  EXPECT_EQ(CFSUtil::GetSizeOnDisk("\\Storage Card\\one.bin"), 4096u);
  EXPECT_TRUE(CFSUtil::IsOnMountedVolume("\\Storage Card\\one.bin"));
  EXPECT_TRUE(CFSUtil::IsOnMountedVolume("\\Network"));
  EXPECT_FALSE(CFSUtil::IsOnMountedVolume("\\Storage Cards"));
  const float percent = CFSUtil::GetFilePercentOfVolume("\\Storage Card\\one.bin", true, false);
  // The share is taken from the 4096 bytes used on disk, not from the single byte of content.
  EXPECT_NEAR(percent, 4096.0 * 100.0 / CFSUtil::FindVolumeByFolder("Storage Card")->qwTotalBytes, 1e-4);

  // Rebuilt, not extended; the cross indexes agree again.
  EXPECT_TRUE(CDsk::Refresh());
  EXPECT_TRUE(CFSUtil::Refresh());
  EXPECT_EQ(CFSUtil::GetVolumeCount(), 5);
  for (int d = 0; d < CDsk::GetCardCount(); ++d)
    EXPECT_EQ(CFSUtil::GetVolumeFI(CDsk::GetCardDI(d)->nVolumeIndex)->nRawIndex, d);
}

// Each volume goes to the device whose boot sector it has, however much
// of the device it leaves unused: by size alone, the 9 MB volume of the
// 20 MB card would pass for the 10 MB card's.
TEST_F(VolumeTableTest, EachVolumeGoesToTheDeviceThatHoldsIt) {
  // In sectors, the volumes have 16384 and 18432 and the devices 20480 and 40960. 18432 is exactly
  // nine tenths of 20480, so by size the Large volume would be given DSK1:, and Small, at eight
  // tenths, would get nothing.
  const struct {
    const char* pszImage;
    uint64_t qwMegabytes;
    uint32_t dwVolumeKilobytes;
    const char* pszFolder;
    const char* pszRaw;
  } cards[] = {{"small.img", 10, 8192, "Small", "DSK1:"}, {"large.img", 20, 9216, "Large", "DSK2:"}};
  for (const auto& c : cards) {
    const std::string image = (m_cards.Device().Folder() / c.pszImage).string();
    fatimage::MakeSparseFile(image, c.qwMegabytes << 20);
    const fatimage::CommandResult made =
        fatimage::Run("mkfs.fat -F 16 -s 1 " + fatimage::Quote(image) + " " + std::to_string(c.dwVolumeKilobytes));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    m_cards.AddCard(image, c.pszFolder, c.pszRaw);
  }
  Start();
  for (const auto& c : cards) {
    const DSKINFO* pDI = CFSUtil::GetRawDeviceName(c.pszFolder);
    ASSERT_NE(pDI, nullptr) << c.pszFolder;
    EXPECT_EQ(pDI->strDevice, c.pszRaw);
    EXPECT_EQ(CFSUtil::GetVolumeType(std::string("\\") + c.pszFolder), CFSUtil::kVolumeFAT16);
  }
}

TEST_F(VolumeTableTest, FailedVolumeRequestsLeaveTheVolumeWithoutSizes) {
  m_cards.AddCard(m_cards.MakeCard("a.img", 8ull << 20, "-F 16 -s 1"), "Storage Card", "DSK1:");
  // Start is not used here, because the failure has to be armed between opening the device and
  // building the two tables.
  m_cards.Open();
  platform::TestHooks::FailRequest("DeviceIo::0x70208", platform::kErrorGenFailure);
  ASSERT_TRUE(CDsk::Initialize());
  ASSERT_TRUE(CFSUtil::Initialize());
  const FATINFO* pFI = CFSUtil::FindVolumeByFolder("Storage Card");
  ASSERT_NE(pFI, nullptr);
  EXPECT_FALSE(pFI->bStorageCard);
  // Without its figures the volume is not taken for a storage card, so no device is looked for,
  // and the card in turn is left without a volume, as the warning below says.
  EXPECT_EQ(pFI->nRawIndex, -1);
  EXPECT_EQ(pFI->strFATType, "Unknown");
  EXPECT_EQ(pFI->qwTotalBytes, CFSUtil::kUnknownSize);
  EXPECT_EQ(pFI->dwBytesPerSector, 512u);  // the parameters were read
  EXPECT_EQ(CFSUtil::GetVolumeType("\\Storage Card"), CFSUtil::kVolumeUnknown);
  EXPECT_TRUE(m_cards.Logged("err!: Error getting volume free space for \\Storage Card\\VOL:"));
  EXPECT_TRUE(m_cards.Logged("warn:   No matching volume for raw device 'DSK1:'"));
  EXPECT_EQ(CDsk::GetDriverHandle(), 0u);
}

TEST(VolumeTableEmptyTest, NoMountedVolumes) {
  CardTestDevice cards;
  cards.Open();
  ASSERT_TRUE(CFSUtil::Initialize());
  EXPECT_EQ(CFSUtil::GetVolumeCount(), 0);
  EXPECT_EQ(CFSUtil::GetVolumeFI(0), nullptr);
  // An index past the end gives a null pointer, and with an empty table this warning must not be
  // logged.
  EXPECT_FALSE(cards.Logged("warn: CFSUtil::GetVolumeFI() Invalid volume index, aborting!"));
  EXPECT_TRUE(cards.Logged("note: No flash cards found..."));
  EXPECT_TRUE(cards.Logged("note: Storage cards:"));
  EXPECT_TRUE(cards.Logged("note: Volumes:"));
  EXPECT_TRUE(CFSUtil::Finalize());
}

}  // namespace
