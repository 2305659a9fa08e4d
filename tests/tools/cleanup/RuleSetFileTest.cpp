// Rule-set files: their bytes, decoded by a reader of the test's own; files
// cut short or damaged; names, renames and failed saves.

#include "tools/cleanup/RuleSetFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/FormatText.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "platform/TestHooks.h"
#include "platform/Text.h"
#include "tests/tools/cleanup/CleanupTestDevice.h"
#include "tools/cleanup/FSCollect.h"
#include "tools/cleanup/RuleSetFolder.h"

namespace {

// Decodes a rule-set file as its layout is documented, into "field=value"
// lines; independent of the program's reader.
class FieldDecoder {
 public:
  // The bytes are held by reference and not copied, so the string has to outlive the decoder. A
  // temporary argument is fine when Decode is called in the same expression.
  explicit FieldDecoder(const std::string& bytes) : m_bytes(bytes) {}

  std::vector<std::string> Decode() {
    Text("signature");
    const uint32_t version = Word("version");
    // The layout below holds for version 2, so any other version ends the decoding with the two
    // fields read so far.
    if (version != 2) return m_fields;
    Word("enabled");
    for (const char* name : {"name", "start", "mask"}) Text(name);
    for (const char* name : {"recurse", "folderInclude", "fileInclude", "folderExclude", "fileExclude"}) Word(name);
    for (const char* list : {"includeFolders", "excludeFolders"}) {
      const uint32_t count = Word(list);
      // The Ok test stops a damaged count: once a read has passed the end, the loop ends instead
      // of running through up to 2^32 - 1 empty records.
      for (uint32_t i = 0; i < count && Ok(); ++i) {
        Word("  enabled");
        Text("  path");
        Text("  name");
        // Include and exclude folders share one record layout, so an exclude rule stores root,
        // files and emptyOnly too.
        for (const char* name : {"  subfolders", "  root", "  files", "  emptyOnly", "  reserved"}) Word(name);
      }
    }
    for (const char* list : {"includeFiles", "excludeFiles"}) {
      const uint32_t count = Word(list);
      for (uint32_t i = 0; i < count && Ok(); ++i) {
        Word("  enabled");
        Text("  mask");
        Text("  name");
        Word("  reserved");
      }
    }
    const uint32_t flags = Word("flags");
    // Each limit is in the file only if its flag bit is set, so a wrong flag shifts what follows.
    // The order is that of the file, with 0x08 before 0x04, and the halves differ: times are
    // stored high word first, sizes low word first.
    if (flags & 0x08) Pair("accessedAfter(high,low)");
    if (flags & 0x04) Pair("accessedBefore(high,low)");
    if (flags & 0x10) Pair("minSize(low,high)");
    if (flags & 0x20) Pair("maxSize(low,high)");
    // The test is for inequality, so this entry appears both for bytes left over and for reads
    // that ran past the end.
    if (m_at != m_bytes.size()) m_fields.push_back("trailing bytes");
    return m_fields;
  }

 private:
  bool Ok() const { return m_at <= m_bytes.size(); }
  // Past the end a read gives 0 but still advances m_at. That pushes m_at beyond the size and
  // makes Ok false, while a file read exactly to its end stays Ok.
  uint8_t Byte() { return m_at < m_bytes.size() ? static_cast<uint8_t>(m_bytes[m_at++]) : (m_at++, 0); }
  uint32_t Raw(int bytes) {
    uint32_t value = 0;
    // Little-endian: 00 04 00 00 gives 4 << 8 = 1024. Widening the byte to uint32_t first keeps a
    // shift by 24 out of the sign bit of int.
    for (int i = 0; i < bytes; ++i) value |= uint32_t{Byte()} << (8 * i);
    return value;
  }
  uint32_t Word(const std::string& name) {
    const uint32_t value = Raw(4);
    m_fields.push_back(name + "=" + std::to_string(value));
    return value;
  }
  void Pair(const std::string& name) {
    const uint32_t first = Raw(4);
    const uint32_t second = Raw(4);
    m_fields.push_back(name + "=" + std::to_string(first) + "," + std::to_string(second));
  }
  void Text(const std::string& name) {
    // A string is a three-byte tag, a length and UTF-16 units. The length takes one byte up to
    // 254; 0xFF there means that two bytes follow, and 0xFFFF in those means four more. 300 is
    // thus stored as FF 2C 01.
    const uint32_t tag = Raw(3);
    uint32_t length = Raw(1);
    std::string form = "1";
    if (length == 0xFF) {
      length = Raw(2);
      form = "2";
      if (length == 0xFFFF) {
        length = Raw(4);
        form = "4";
      }
    }
    std::u16string units;
    // The length counts UTF-16 units, not bytes, so each step reads two bytes.
    for (uint32_t i = 0; i < length && Ok(); ++i) units += static_cast<char16_t>(Raw(2));
    // A missing tag or a longer length form is noted in the field's name, so a comparison fails on
    // the encoding even when the text is right.
    m_fields.push_back(name + (tag == 0xFFFEFF ? "" : "(untagged)") + (form == "1" ? "" : "(length " + form + ")") +
                       "=" + platform::Utf16ToUtf8(units));
  }

  const std::string& m_bytes;
  size_t m_at = 0;
  std::vector<std::string> m_fields;
};

// 300 characters exceed the 254 that a one-byte length can hold, which brings the two-byte form
// into the file.
std::string LongName() { return std::string(300, 'n'); }

// A rule set with every list, both time limits and both size limits.
void FillFullSet(CFSCollect& c) {
  // The name is UTF-8 with two accented letters; the file holds UTF-16, so saving and decoding
  // both have to convert it.
  c.SetName("Caches \xc3\xa9t\xc3\xa9");
  c.SetEnabled(false);
  c.SetStartFolder("%WINDOWS%");
  c.SetGlobalMask("*.*");
  c.SetIncludeSubfolders(true);
  EXPECT_TRUE(c.AddIncludeFolder("cache", "%IE_CACHE%", true, true, false, true, false, 0));
  // The flags here are the reverse of the rule above except for subfolders, and the reserved value
  // is not zero, so swapped or dropped fields show in the decoded lines.
  EXPECT_TRUE(c.AddIncludeFolder(LongName(), "\\Temp", false, true, true, false, true, 9));
  // Mind the argument order: here the first flag is subfolders and the second is enabled, while in
  // AddIncludeFolder subfolders comes second. The file accordingly holds enabled=1 and
  // subfolders=0 for this rule.
  EXPECT_TRUE(c.AddExcludeFolder("keep", "\\Temp\\Keep", false, true, 3));
  EXPECT_TRUE(c.AddIncludeFileRule("temporary", "*.tmp", true, 0));
  EXPECT_TRUE(c.AddExcludeFileRule("mine", "my*.*", false, 5));
  // 0x3C is 0x04 + 0x08 + 0x10 + 0x20, the four bits that put both times and both sizes into the
  // file.
  c.SetFlags(0x3C);
  // High and low halves differ in each time, so a swap of halves or of the two times would be
  // seen.
  c.SetAccessedAfter(0x0000000200000003ull);
  c.SetAccessedBefore(0x0000000400000005ull);
  c.SetMinSize(0x0000000100000400ull);
  // The largest value that leaves the high word zero, so the decoded pair is 4294967295,0.
  c.SetMaxSize(0xFFFFFFFFull);
}

class RuleSetFileTest : public ::testing::Test {
 protected:
  // Takes the bytes straight from the device's store, so the checks on the layout don't rest on
  // the program's own loading.
  std::string FileBytes(const std::string& base) {
    return m_device.Device().ReadStoreFile("Program Files/Klemmick/FSCRules/" + base + ".fsc");
  }

  CleanupTestDevice m_device;
};

TEST_F(RuleSetFileTest, SavedFieldsDecodeInTheirOrder) {
  CFSCollect collect;
  FillFullSet(collect);
  ASSERT_TRUE(collect.SaveToFile("full"));
  // The path comes before the name in the file, though the Add calls take the name first. The two
  // include words of 4294967295 and the two exclude words of 0 are what a set writes when nobody
  // has changed them. The token %WINDOWS% is stored as text, not as the folder it stands for.
  const std::vector<std::string> expected = {
      "signature=CFSCollect_FILE_(c)_Quarrendale",
      "version=2",
      "enabled=0",
      "name=Caches \xc3\xa9t\xc3\xa9",
      "start=%WINDOWS%",
      "mask=*.*",
      "recurse=1",
      "folderInclude=4294967295",
      "fileInclude=4294967295",
      "folderExclude=0",
      "fileExclude=0",
      "includeFolders=2",
      "  enabled=1", "  path=%IE_CACHE%", "  name=cache", "  subfolders=1", "  root=0", "  files=1",
      "  emptyOnly=0", "  reserved=0",
      "  enabled=0", "  path=\\Temp", "  name(length 2)=" + LongName(), "  subfolders=1", "  root=1", "  files=0",
      "  emptyOnly=1", "  reserved=9",
      "excludeFolders=1",
      "  enabled=1", "  path=\\Temp\\Keep", "  name=keep", "  subfolders=0", "  root=1", "  files=1",
      "  emptyOnly=0", "  reserved=3",
      "includeFiles=1",
      "  enabled=1", "  mask=*.tmp", "  name=temporary", "  reserved=0",
      "excludeFiles=1",
      "  enabled=0", "  mask=my*.*", "  name=mine", "  reserved=5",
      "flags=60",
      "accessedAfter(high,low)=2,3",
      "accessedBefore(high,low)=4,5",
      "minSize(low,high)=1024,1",
      "maxSize(low,high)=4294967295,0",
  };
  EXPECT_EQ(FieldDecoder(FileBytes("full")).Decode(), expected);

  CFSCollect loaded;
  ASSERT_TRUE(loaded.LoadFromFile("full"));
  // Comparing written bytes stands in for a comparison of the whole object: a field lost on
  // loading would change them.
  EXPECT_EQ(CRuleSetFile::Write(loaded), FileBytes("full")) << "a loaded set saves to the same bytes";
  // The expanded path is no field of the file, so loading has to work it out from the token on the
  // present device.
  EXPECT_EQ(loaded.IncludeFolders()[0].strExpandedPath, "\\Windows\\Temporary Internet Files");
}

TEST_F(RuleSetFileTest, AnEmptySetEndsAfterItsFlagsWord) {
  CFSCollect collect;
  collect.SetName("abc");
  const std::string bytes = CRuleSetFile::Write(collect);
  // 0x1F is the signature's length, 31 units.
  const std::string signature = "\xFF\xFE\xFF\x1F" + platform::Utf8ToUtf16Bytes(CRuleSetFile::kSignature, false);
  // The explicit lengths keep the zero bytes, at which a plain literal would end. After version 2
  // and enabled 1 come the defaults: name "abc", start "\" and mask "*.*". Then follow recurse =
  // 1, two words of 0xFF bytes, and 28 zero bytes for two exclude words, four empty list counts
  // and the flags.
  const std::string expected = signature + std::string("\x02\0\0\0\x01\0\0\0", 8) +
                               "\xFF\xFE\xFF\x03" + std::string("a\0b\0c\0", 6) +
                               "\xFF\xFE\xFF\x01" + std::string("\\\0", 2) +
                               "\xFF\xFE\xFF\x03" + std::string("*\0.\0*\0", 6) +
                               std::string("\x01\0\0\0", 4) + std::string(8, '\xFF') + std::string(8 + 16 + 4, '\0');
  EXPECT_EQ(bytes, expected);
}

TEST_F(RuleSetFileTest, OtherVersionsAndSignaturesAreRefusedWithTheirWarning) {
  CFSCollect collect;
  std::string bytes = CRuleSetFile::Write(collect);
  // Tag and length byte take 4 bytes and the 31 units take 62, so the low byte of the version lies
  // at offset 66.
  const size_t version = 4 + 2 * 31;
  // One version below and one above the current one: newer files are refused just as older ones
  // are.
  for (char v : {'\x01', '\x03'}) {
    bytes[version] = v;
    EXPECT_FALSE(CRuleSetFile::Read(bytes, "old", &collect));
    EXPECT_TRUE(m_device.Logged(FormatText(
        "warn:  Incompatible file version (file \"old\" is version %d, current version is 2)...", v)));
  }
  std::string other = CRuleSetFile::Write(collect);
  // Offset 4 is the first unit of the signature; a difference in case alone is enough for refusal.
  other[4] = 'c';  // "cFSCollect..."
  EXPECT_FALSE(CRuleSetFile::Read(other, "case", &collect));
  EXPECT_TRUE(m_device.Logged("warn:  Incompatible file signature"));
}

// Every proper prefix of a file is refused, with one warning and the
// object untouched; so is a count that the bytes left cannot hold.
TEST_F(RuleSetFileTest, FilesCutShortAreRefusedAtEveryLength) {
  CFSCollect full;
  FillFullSet(full);
  const std::string bytes = CRuleSetFile::Write(full);
  CFSCollect collect;
  collect.SetName("untouched");
  const std::string before = CRuleSetFile::Write(collect);
  for (size_t length = 0; length < bytes.size(); ++length) {
    // Each length gets its own copy, so no attempt can affect the next.
    CFSCollect attempt(collect);
    EXPECT_FALSE(CRuleSetFile::Read(std::string_view(bytes).substr(0, length), "cut", &attempt)) << length;
  }
  platform::File file;
  const std::string path = CFSCollect::RuleSetPath("cut");
  ASSERT_TRUE(file.Open(path, platform::File::kWrite, platform::File::kCreateAlways));
  // One byte short, written past the set's own saving, so LoadFromFile meets the damage in a real
  // file.
  EXPECT_TRUE(file.Write(bytes.data(), bytes.size() - 1));
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(collect.LoadFromFile("cut"));
  EXPECT_EQ(CRuleSetFile::Write(collect), before);
  EXPECT_TRUE(m_device.Logged("warn:  Rule set file \"cut\" is damaged or ends too soon, skipping it..."));

  CFSCollect empty;
  std::string huge = CRuleSetFile::Write(empty);
  // An empty set ends in four list counts and the flags word, five words or 20 bytes, so this is
  // the offset of the include folder count.
  const size_t includeCount = huge.size() - 5 * 4;
  huge.replace(includeCount, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  EXPECT_FALSE(CRuleSetFile::Read(huge, "huge", &collect)) << "2^31 - 1 rules cannot fit in a few bytes";
}

// Bytes after the record are damage as well: enabling the set would
// rewrite it without them.
TEST_F(RuleSetFileTest, BytesAfterTheRecordAreRefusedAsDamage) {
  CFSCollect full;
  FillFullSet(full);
  const std::string bytes = CRuleSetFile::Write(full);
  CFSCollect collect;
  for (const std::string& tail : {std::string(1, '\0'), std::string("more rules"), bytes})
    EXPECT_FALSE(CRuleSetFile::Read(bytes + tail, "long", &collect)) << tail.size();
  // The same bytes without a tail still load, so it is the tail that caused the refusals.
  EXPECT_TRUE(CRuleSetFile::Read(bytes, "long", &collect));
  EXPECT_TRUE(m_device.Logged("warn:  Rule set file \"long\" is damaged or ends too soon, skipping it..."));
}

TEST_F(RuleSetFileTest, RandomlyDamagedFilesLoadOrAreRefusedWithoutHarm) {
  CFSCollect full;
  FillFullSet(full);
  const std::string bytes = CRuleSetFile::Write(full);
  // The fixed seed gives the same damage on each run, so a failing round can be repeated.
  std::mt19937 random(12);
  int nRefused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = bytes;
    for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
      damaged[random() % damaged.size()] = static_cast<char>(random());
    CFSCollect collect;
    // Either answer is accepted, because a changed byte may fall inside a name or a mask and leave
    // a readable file.
    if (!CRuleSetFile::Read(damaged, "damaged", &collect)) {
      ++nRefused;
      continue;
    }
    // A stored rule takes many bytes, so a set with more folder rules than the file has bytes
    // would have believed a damaged count.
    EXPECT_LE(collect.IncludeFolders().size() + collect.ExcludeFolders().size(), damaged.size());
  }
  EXPECT_GT(nRefused, 0);
}

TEST_F(RuleSetFileTest, ExcludeFolderFieldsReadAsAlwaysAndUnknownTokensKeepTheirText) {
  CFSCollect collect;
  EXPECT_TRUE(collect.AddExcludeFolder("x", "\\x", true, true, 0));
  EXPECT_TRUE(collect.AddIncludeFolder("nowhere", "%NOWHERE%\\x", true, true, true, true, false, 0));
  std::string bytes = CRuleSetFile::Write(collect);
  // Root, files and empty-only of the exclude rule: 1, 1, 0 become 0, 0, 1.
  const std::string stored = std::string("\x01\0\0\0\x01\0\0\0\0\0\0\0", 12);
  // The include rule stores the same 1, 1, 0 earlier in the file, so the search runs from the end
  // to hit the exclude rule. The replacement is as long as the original, which leaves the later
  // fields in place.
  const size_t at = bytes.rfind(stored);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, stored.size(), std::string("\0\0\0\0\0\0\0\0\x01\0\0\0", 12));
  CFSCollect loaded;
  ASSERT_TRUE(CRuleSetFile::Read(bytes, "x", &loaded));
  const FolderRule& rule = loaded.ExcludeFolders()[0];
  // The stored 0, 0, 1 is passed over: an exclude rule reads with root and files on and empty-only
  // off.
  EXPECT_TRUE(rule.bIncludeRoot && rule.bIncludeFilesInSubfolders && !rule.bEmptyFoldersOnly);
  EXPECT_EQ(loaded.IncludeFolders()[0].strPath, "%NOWHERE%\\x");
  // An unknown token gives an empty expanded path, while the stored text survives for the next
  // save.
  EXPECT_EQ(loaded.IncludeFolders()[0].strExpandedPath, "");
}

TEST_F(RuleSetFileTest, BaseNamesAreCleanedAndNumbered) {
  CFSCollect collect;
  collect.SetName("N");
  std::vector<std::string> bases(3);
  for (std::string& base : bases) ASSERT_TRUE(CRuleSetFolder::SaveNew(collect, &base));
  EXPECT_EQ(bases, (std::vector<std::string>{"N", "N2", "N3"}));
  // Freeing N2 while N and N3 remain shows that the lowest free number is taken, not the one after
  // the highest.
  ASSERT_TRUE(CRuleSetFolder::Delete("N2"));
  std::string base;
  ASSERT_TRUE(CRuleSetFolder::SaveNew(collect, &base));
  EXPECT_EQ(base, "N2");
  // The characters "/" and ":" become "_" in the file name alone; the set inside keeps its name,
  // as the listing below shows.
  collect.SetName("a/b:c");
  ASSERT_TRUE(CRuleSetFolder::SaveNew(collect, &base));
  EXPECT_EQ(base, "a_b_c");
  std::vector<std::string> listed;
  for (const CRuleSetFolder::Entry& entry : CRuleSetFolder::List()) listed.push_back(entry.strFile + "=" + entry.strName);
  // Sorting makes the test independent of the listing's order. "N2" and "N3" come before "N="
  // because digits sort below "=".
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"N2=N", "N3=N", "N=N", "a_b_c=a/b:c"}));
}

TEST_F(RuleSetFileTest, RenamesWriteTheNewFileBeforeDeletingTheOld) {
  CFSCollect collect;
  collect.SetName("Temp files");
  std::string base;
  ASSERT_TRUE(CRuleSetFolder::SaveNew(collect, &base));
  collect.SetName("TEMP FILES");
  // Both names reach one file when case is ignored, so writing the new one and then deleting the
  // old would remove the set just saved. base goes in as the old name and comes back as the name
  // in use.
  ASSERT_TRUE(CRuleSetFolder::SaveEdited(collect, base, &base));
  EXPECT_EQ(base, "Temp files") << "a change of case keeps writing the very file";
  EXPECT_EQ(CRuleSetFolder::List().size(), 1u) << "a change of case keeps the file";

  collect.SetName("Scratch");
  // Every write fails, the log's as well.
  platform::TestHooks::FailRequest("File::Write", platform::kErrorDiskFull, 1000);
  // A separate result string keeps base as the old file's name for the retry below.
  std::string failed;
  EXPECT_FALSE(CRuleSetFolder::SaveEdited(collect, base, &failed));
  platform::TestHooks::Reset();
  // One entry also means that the failed save left no partly written Scratch in the list.
  ASSERT_EQ(CRuleSetFolder::List().size(), 1u);
  EXPECT_EQ(CRuleSetFolder::List()[0].strName, "TEMP FILES") << "a failed save keeps the old rule set";

  ASSERT_TRUE(CRuleSetFolder::SaveEdited(collect, base, &base));
  EXPECT_EQ(base, "Scratch");
  ASSERT_EQ(CRuleSetFolder::List().size(), 1u);
  EXPECT_EQ(CRuleSetFolder::List()[0].strFile, "Scratch");

  ASSERT_TRUE(CRuleSetFolder::SetEnabled("Scratch", false));
  EXPECT_FALSE(CRuleSetFolder::List()[0].bEnabled);
}

TEST_F(RuleSetFileTest, ARenameWhoseOldFileCannotGoLeavesOneRuleSetInItsOldFile) {
  CFSCollect collect;
  collect.SetName("Temp files");
  std::string base;
  ASSERT_TRUE(CRuleSetFolder::SaveNew(collect, &base));
  collect.SetName("Scratch");
  // Just the delete of the old file fails. The new file can still be written and removed again,
  // which is how the save gets back to one set.
  platform::TestHooks::FailRequestOn("FileSystem::DeleteFile", CFSCollect::RuleSetPath(base),
                                     platform::kErrorSharingViolation);
  std::string renamed;
  EXPECT_FALSE(CRuleSetFolder::SaveEdited(collect, base, &renamed));
  platform::TestHooks::Reset();
  // The caller gets the old base name back, so it goes on with the file that exists.
  EXPECT_EQ(renamed, base);
  const std::vector<CRuleSetFolder::Entry> listed = CRuleSetFolder::List();
  ASSERT_EQ(listed.size(), 1u) << "two files would hold one rule set";
  EXPECT_EQ(listed[0].strFile, "Temp files");
  EXPECT_EQ(listed[0].strName, "Temp files");
}

}  // namespace
