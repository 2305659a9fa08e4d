// The invalid-shortcut finder over a table of shortcut texts, its target
// reader, the fix that rewrites a shortcut, and the writer of new ones.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/TestHooks.h"
#include "tests/TestDevice.h"
#include "tests/tools/FinderTree.h"
#include "tools/shortcuts/CFSBadLnkEnumerator.h"
#include "tools/shortcuts/LinkFile.h"

namespace {

// Sets up programs for shortcuts to point at; each test puts its own shortcuts into \t, the one
// folder that is scanned.
class BadLnkFinderTest : public ::testing::Test {
 protected:
  // calc.exe and My Tool.exe lie in Windows to be found by bare name; the other two spaces, in a
  // folder and in a path, are there to break unquoted targets.
  void SetUp() override {
    m_tree.Put("Windows/calc.exe", "program");
    m_tree.Put("Windows/My Tool.exe", "program");
    m_tree.Put("Program Files/My App/app.exe", "program");
  }

  // The scan's entries by file name.
  std::map<std::string, LinkFileEntry> Scan() {
    // The finder is reused between calls, and AFixedShortcutReadsBackAsValid relies on a new scan
    // dropping the entries of the last one.
    m_finder.EnumBadLnkFiles("\\t");
    std::map<std::string, LinkFileEntry> byName;
    // Keyed by name alone, so shortcuts in one test need different names.
    for (const LinkFileEntry& entry : m_finder.Entries()) byName[entry.strName] = entry;
    return byName;
  }

  TestDevice m_device;
  // Built from m_device, so it must be declared after it.
  FinderTree m_tree{m_device};
  CFSBadLnkEnumerator m_finder;
};

// When bValid is set no entry is expected, and the fields after it are not looked at.
struct LinkCase {
  const char* name;
  std::string text;
  bool bValid;
  uint32_t dwIssue;
  const char* target;
  const char* fixData;  // nullptr: not fixable
  const char* altTarget;
};

// The number before "#" need not match the text: quoted.lnk says 36 before 31 characters and is
// valid. An unquoted target ends at its first space, so spaces.lnk yields "\Program"; as the whole
// text names an existing file, the fix just adds quotes and leaves 29 as it was. The size limit
// lies between 3 + 508 = 511 bytes and 512. The text with a NUL is given its length, 10 + 1 + 7 =
// 18, since the constructor would otherwise stop at the NUL.
TEST_F(BadLnkFinderTest, JudgesEachKindOfShortcutText) {
  const LinkCase cases[] = {
      {"quoted.lnk", "36#\"\\Program Files\\My App\\app.exe\"", true, 0, "", nullptr, nullptr},
      {"spaces.lnk", "29#\\Program Files\\My App\\app.exe", false, kIssueBadTarget, "\\Program",
       "29#\"\\Program Files\\My App\\app.exe\"", "\\Program Files\\My App\\app.exe"},
      {"args.lnk", "40#\"\\Program Files\\My App\\app.exe\" -open x", true, 0, "", nullptr, nullptr},
      {"missing.lnk", "18#\"\\Missing\\x.exe\"", false, kIssueBadTarget, "\\Missing\\x.exe", nullptr, nullptr},
      {"relative.lnk", "8#calc.exe", true, 0, "", nullptr, nullptr},
      {"relative missing.lnk", "11#nothere.exe", false, kIssueBadTarget, "nothere.exe", nullptr, nullptr},
      {"relative spaces.lnk", "11#My Tool.exe", false, kIssueBadTarget, "My", "11#\"My Tool.exe\"",
       "\\Windows\\My Tool.exe"},
      {"no count.lnk", "\\Windows\\calc.exe", true, 0, "", nullptr, nullptr},
      {"small.lnk", "22#", false, kIssueTooSmall, "", nullptr, nullptr},
      {"shell item.lnk", "10#:MSCONTROL anything", true, 0, "", nullptr, nullptr},
      {"511 bytes.lnk", "3#:" + std::string(508, 'a'), true, 0, "", nullptr, nullptr},
      {"512 bytes.lnk", "3#:" + std::string(509, 'a'), false, kIssueTooLarge, "", nullptr, nullptr},
      {"nul inside.lnk", std::string("8#calc.exe\0garbage", 18), true, 0, "", nullptr, nullptr},
  };
  for (const LinkCase& c : cases) m_tree.Put(std::string("t/") + c.name, c.text);
  // Must not be scanned: the count below has to equal the number of table rows.
  m_tree.Put("t/not a shortcut.txt", "1#");
  const auto found = Scan();
  EXPECT_EQ(m_finder.ScannedCount(), std::size(cases));
  for (const LinkCase& c : cases) {
    const auto it = found.find(c.name);
    // An entry exists exactly when the row is not valid. It asserts because the iterator is
    // dereferenced next.
    ASSERT_EQ(it == found.end(), c.bValid) << c.name;
    if (c.bValid) continue;
    const LinkFileEntry& entry = it->second;
    EXPECT_EQ(entry.dwIssue, c.dwIssue) << c.name;
    EXPECT_EQ(entry.strTarget, c.target) << c.name;
    EXPECT_EQ(entry.bFixable, c.fixData != nullptr) << c.name;
    // A null pointer in the row stands for an empty string in the entry; comparing a std::string
    // with null would be undefined.
    EXPECT_EQ(entry.strFixData, c.fixData ? c.fixData : "") << c.name;
    EXPECT_EQ(entry.strAltTarget, c.altTarget ? c.altTarget : "") << c.name;
    EXPECT_EQ(entry.qwSize, c.text.size()) << c.name;
  }
  EXPECT_EQ(m_finder.InvalidCount(), found.size());
}

TEST_F(BadLnkFinderTest, AShortcutThatCannotBeOpenedIsListed) {
  m_tree.Put("t/locked.lnk", "8#calc.exe");
  // Set once the file is in place, so it is the scan's own open that fails.
  platform::TestHooks::FailRequest("File::Open", platform::kErrorAccessDenied);
  const auto found = Scan();
  ASSERT_EQ(found.count("locked.lnk"), 1u);
  EXPECT_EQ(found.at("locked.lnk").dwIssue, kIssueAccessDenied);
  EXPECT_FALSE(found.at("locked.lnk").bFixable);
}

// True means the text has an unusable size, not that a target was read.
TEST_F(BadLnkFinderTest, GetLinkTargetTellsTooSmallAndTooLarge) {
  m_tree.Put("t/good.lnk", "36#\"\\Program Files\\My App\\app.exe\"");
  m_tree.Put("t/two.lnk", "ab");
  m_tree.Put("t/large.lnk", std::string(600, 'x'));
  std::string target;
  EXPECT_FALSE(CFSBadLnkEnumerator::GetLinkTarget("good.lnk", "\\t", &target));
  EXPECT_EQ(target, "\\Program Files\\My App\\app.exe");
  EXPECT_TRUE(CFSBadLnkEnumerator::GetLinkTarget("two.lnk", "\\t", &target));
  // The variable still held the target of good.lnk, so this shows that the call clears it.
  EXPECT_EQ(target, "");
  EXPECT_TRUE(CFSBadLnkEnumerator::GetLinkTarget("large.lnk", "\\t\\", &target));
  // A missing file returns false, just like a good one, so false does not prove that the shortcut
  // exists.
  EXPECT_FALSE(CFSBadLnkEnumerator::GetLinkTarget("gone.lnk", "\\t", &target));
}

TEST_F(BadLnkFinderTest, AFixedShortcutReadsBackAsValid) {
  m_tree.Put("t/spaces.lnk", "29#\\Program Files\\My App\\app.exe");
  // The fix has to write despite the read-only attribute and then put both attributes back.
  ASSERT_TRUE(platform::FileSystem::SetAttributes("\\t\\spaces.lnk", platform::kAttrReadOnly | platform::kAttrHidden));
  // A copy is needed, as the map returned by Scan is gone after this statement.
  const LinkFileEntry entry = Scan().at("spaces.lnk");
  ASSERT_TRUE(entry.bFixable);
  EXPECT_TRUE(CFSBadLnkEnumerator::FixInvalidLnk(entry.FullPath(), entry.strFixData));
  EXPECT_EQ(m_device.ReadStoreFile("t/spaces.lnk"), entry.strFixData);
  EXPECT_EQ(platform::FileSystem::GetAttributes("\\t\\spaces.lnk"), platform::kAttrReadOnly | platform::kAttrHidden);
  EXPECT_TRUE(Scan().empty());
}

// The first text is 3 + 508 + 1 = 512 bytes long, the smallest size that counts as too large.
TEST_F(BadLnkFinderTest, AFixThatCannotBeMadeChangesNothing) {
  const std::string old = "29#\\Program Files\\My App\\app.exe";
  m_tree.Put("t/spaces.lnk", old);
  // Too long to read back as a shortcut.
  EXPECT_FALSE(CFSBadLnkEnumerator::FixInvalidLnk("\\t\\spaces.lnk", "3#\"" + std::string(508, 'a') + "\""));
  // The write fails.
  platform::TestHooks::FailRequest("File::Open", platform::kErrorDiskFull);
  // This text is short enough and well formed, so the refusal comes from the failing open.
  EXPECT_FALSE(CFSBadLnkEnumerator::FixInvalidLnk("\\t\\spaces.lnk", "31#\"\\Program Files\\My App\\app.exe\""));
  EXPECT_EQ(m_device.ReadStoreFile("t/spaces.lnk"), old);
  EXPECT_EQ(platform::FileSystem::GetAttributes("\\t\\spaces.lnk"), platform::kAttrArchive);
  // A shortcut that vanished is not made again.
  EXPECT_FALSE(CFSBadLnkEnumerator::FixInvalidLnk("\\t\\gone.lnk", "8#calc.exe"));
  EXPECT_EQ(platform::FileSystem::GetAttributes("\\t\\gone.lnk"), platform::kInvalidFileAttributes);
}

// A written shortcut reads back whole with its target, spaces and letters
// outside ASCII included, and takes the place of the file there.
TEST_F(BadLnkFinderTest, AWrittenShortcutReadsBackItsTarget) {
  const std::string target = "\\Program Files\\My App\\Caf\u00e9 app.exe";
  m_tree.Put("t/new.lnk", "an older shortcut");
  // The count is 34 characters plus two quotes. In UTF-8 the target takes 35 bytes, so counting
  // those would give 37.
  EXPECT_EQ(MakeLinkText(target), "36#\"" + target + "\"");
  ASSERT_TRUE(WriteLinkText("\\t\\new.lnk", MakeLinkText(target)));
  std::string read;
  EXPECT_EQ(ReadLinkTarget("\\t\\new.lnk", &read), LinkRead::kText);
  EXPECT_EQ(read, target);
  // On disk the accented letter is the single byte E9, which is why the count matches the stored
  // bytes.
  EXPECT_EQ(m_device.ReadStoreFile("t/new.lnk"), "36#\"\\Program Files\\My App\\Caf\xe9 app.exe\"");

  const std::string written = m_device.ReadStoreFile("t/new.lnk");
  // The count and quotes come on top of kLinkFileLimit letters, so the text exceeds the limit
  // whatever its value.
  EXPECT_FALSE(WriteLinkText("\\t\\new.lnk", MakeLinkText(std::string(kLinkFileLimit, 'a'))));
  EXPECT_EQ(m_device.ReadStoreFile("t/new.lnk"), written) << "a text too long changes nothing";
}

}  // namespace
