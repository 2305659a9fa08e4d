// The directory walker against images written by mkfs.fat and mtools: the
// walk lists every folder exactly as mdir and mattrib show it.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fat/FATHelper.h"
#include "platform/FileSystem.h"
#include "tests/FatImageTools.h"
#include "tests/app/TestLog.h"
#include "tests/fat/FatTestCard.h"

namespace {

// The common form into which both the mtools output and the engine's walk are brought, so that the
// two can be compared directly.
struct Listed {
  std::string strName;
  uint32_t dwSize = 0;
  bool bDirectory = false;
  std::string strAttributes;  // of R, H, S, A the ones set
};

// Names without a long entry carry only the 8.3 name, which both show in
// the case its entry asks for ("readme.txt").
bool operator==(const Listed& a, const Listed& b) {
  return a.strName == b.strName && a.dwSize == b.dwSize && a.bDirectory == b.bDirectory &&
         a.strAttributes == b.strAttributes;
}

// Lets gtest print readable entries when two listings differ.
std::ostream& operator<<(std::ostream& out, const Listed& e) {
  return out << e.strName << (e.bDirectory ? " <DIR> " : " ") << e.dwSize << " [" << e.strAttributes << "]";
}

using Listing = std::map<std::string, std::vector<Listed>>;  // "::/DCIM" -> entries in directory order

// The letters come in the order R, H, S, A, as in ParseMattrib, because they are compared as
// strings: 0x21 gives "RA".
std::string AttributeLetters(uint32_t attributes) {
  std::string letters;
  if (attributes & 0x01) letters += 'R';
  if (attributes & 0x02) letters += 'H';
  if (attributes & 0x04) letters += 'S';
  if (attributes & 0x20) letters += 'A';
  return letters;
}

// mattrib -/ prints the attribute letters of every entry in front of its path.
std::map<std::string, std::string> ParseMattrib(const std::string& text) {
  std::map<std::string, std::string> attributes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Lines without a path are skipped. The path starts at "::/", which is also how ParseMdir
    // builds its keys.
    const size_t path = line.find("::/");
    if (path == std::string::npos) continue;
    std::string letters;
    for (char c : {'R', 'H', 'S', 'A'}) {
      // Searches only in front of the path, as capitals in a name such as "::/README" would
      // otherwise count as attributes.
      if (line.substr(0, path).find(c) != std::string::npos) letters += c;
    }
    attributes[line.substr(path)] = letters;
  }
  return attributes;
}

// Reads the text line by line and remembers the folder last announced, to which the following
// entries belong. Attributes are not in mdir's table and are looked up by full path in the map
// from ParseMattrib.
Listing ParseMdir(const std::string& text, const std::map<std::string, std::string>& attributes) {
  // The groups are the 8 character base, the 3 character extension, the size or <DIR>, and the
  // long name if there is one. Date and time are matched but not kept.
  static const std::regex entry(R"(^(.{8}) (.{3}) +(<DIR>|\d+) +\S+ +\S+(?:  (.*\S))? *$)");
  Listing listing;
  std::string folder;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // rfind with position 0 tests only the start of the line; the prefix is 14 characters long.
    if (line.rfind("Directory for ", 0) == 0) {
      folder = line.substr(14);
      // The root "::/" has three characters and keeps its slash, the other folders lose theirs, as
      // in Collector.
      if (folder.size() > 3 && folder.back() == '/') folder.pop_back();
      listing[folder];
      continue;
    }
    std::smatch m;
    // Skips headings, totals and blank lines, and whatever precedes the first folder.
    if (folder.empty() || !std::regex_match(line, m, entry)) continue;
    Listed e;
    if (m[4].matched) {
      e.strName = m[4];
    } else {
      // Without a long name the two columns are padded with blanks: "empty   " and "dat" become
      // "empty.dat".
      const std::string base = std::regex_replace(std::string(m[1]), std::regex(" +$"), "");
      const std::string ext = std::regex_replace(std::string(m[2]), std::regex(" +$"), "");
      e.strName = ext.empty() ? base : base + "." + ext;
    }
    e.bDirectory = m[3] == "<DIR>";
    e.dwSize = e.bDirectory ? 0 : static_cast<uint32_t>(std::stoul(m[3]));
    const std::string path = (folder == "::/" ? folder : folder + "/") + e.strName;
    // The dot entries keep an empty attribute string, and Collector leaves theirs empty too, so
    // they compare equal.
    if (e.strName != "." && e.strName != "..") {
      const auto it = attributes.find(path);
      // AttributeLetters cannot return "?", so an entry that mattrib did not list makes the
      // comparison fail.
      e.strAttributes = it == attributes.end() ? "?" : it->second;
    }
    listing[folder].push_back(e);
  }
  return listing;
}

// Collects a walk in mdir's terms: folders as "::/a/b", labels apart.
class Collector : public IEnumFATFS {
 public:
  bool EnumItemFATFS(FATFINDDATA* pFind, const std::string& strFolder) override {
    // Turns "\DCIM\Long folder name" into "::/DCIM/Long folder name", the key ParseMdir uses for
    // the same folder.
    std::string folder = "::" + strFolder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.size() > 3 && folder.back() == '/') folder.pop_back();
    // 0x08 marks a volume label. Labels are kept out of the listing and the count, and never stop
    // the walk.
    if (pFind->dwFileAttributes & 0x08) {
      labels.push_back(pFind->strName);
      return true;
    }
    Listed e;
    e.strName = pFind->strName;
    e.bDirectory = (pFind->dwFileAttributes & 0x10) != 0;
    e.dwSize = pFind->nFileSizeLow;
    if (e.strName != "." && e.strName != "..") e.strAttributes = AttributeLetters(pFind->dwFileAttributes);
    listing[folder].push_back(e);
    ++count;
    // The entry is stored and counted before the test, so with stopAfter 4 the fourth entry is
    // still listed and answers false. Later entries answer false as well, because the count only
    // grows. A negative limit never stops.
    return stopAfter < 0 || count < stopAfter;
  }

  Listing listing;
  std::vector<std::string> labels;
  int count = 0;
  int stopAfter = -1;
};

// One image to make, together with the FAT type the engine must recognise on it.
struct Format {
  const char* pszName;
  uint32_t dwKilobytes;
  const char* pszOptions;
  bool bPartition;
  uint8_t btType;
};

// The rows vary the FAT type, the sector size (-S), the sectors per cluster (-s), one FAT copy
// instead of two (-f 1) and a volume inside a partition. The names become part of the test names,
// so they hold only letters, digits and underscores.
const Format kFormats[] = {
    {"FAT12", 2048, "-F 12", false, kFAT12},
    {"FAT12_1K_OneFAT", 4096, "-F 12 -S 1024 -f 1", false, kFAT12},
    {"FAT16_2K", 65536, "-F 16 -S 2048", false, kFAT16},
    {"FAT16_Partitioned", 32768, "-F 16", true, kFAT16},
    {"FAT32", 40000, "-F 32 -s 1", false, kFAT32},
    {"FAT32_4K_OneFAT", 270000, "-F 32 -S 4096 -s 1 -f 1", false, kFAT32},
};

// Long and short names, a name of two long entries, deep folders, an empty
// file, a file of several clusters, a folder of several clusters, every
// attribute and a volume label.
void Fill(FatTestCard& card) {
  // Parents are named before their subfolders, since mmd makes the folders in this order.
  card.Mtools("mmd", "::/DCIM '::/DCIM/Long folder name' '::/DCIM/Long folder name/Deeper still' ::/Docs");
  const std::string small = card.HostFile("a file with a long name.txt", "abc");
  const std::string empty = card.HostFile("empty.dat", "");
  const std::string readme = card.HostFile("readme.txt", "read me\n");
  // A long entry holds 13 characters, so this name of 23 needs two.
  const std::string big = card.HostFile("Holiday photo 2024.jpeg", std::string(70000, 'p'));
  card.Mtools("mcopy", FatTestCard::Quote(small) + " " + FatTestCard::Quote(empty) + " ::/DCIM/");
  card.Mtools("mcopy", FatTestCard::Quote(readme) + " ::/");
  card.Mtools("mcopy", FatTestCard::Quote(big) + " '::/DCIM/Long folder name/Deeper still/'");
  std::string many;
  // A report's name takes two long entries and a short one. Forty of them plus the two dot entries
  // are 122 entries of 32 bytes, 3904 bytes, so \Docs spans eight clusters where a cluster has 512
  // bytes.
  for (int i = 0; i < 40; ++i) many += " " + FatTestCard::Quote(card.HostFile("Report number " + std::to_string(i) + ".txt", std::to_string(i)));
  card.Mtools("mcopy", many + " ::/Docs/");
  card.Mtools("mcopy", many + " ::/");
  // Attributes are changed last because the files must exist. mcopy sets the archive attribute,
  // which is why one file has it taken away.
  card.Mtools("mattrib", "+h +s ::/readme.txt");
  card.Mtools("mattrib", "+r ::/DCIM/empty.dat");
  card.Mtools("mattrib", "-a '::/DCIM/a file with a long name.txt'");
  card.Mtools("mlabel", "::MYCARD");
}

class DirWalkerOracleTest : public ::testing::TestWithParam<Format> {
 protected:
  FatTestCard m_card;
};

TEST_P(DirWalkerOracleTest, WalkListsWhatMdirShows) {
  const Format& format = GetParam();
  ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(format.dwKilobytes, format.pszOptions, format.bPartition));
  ASSERT_NO_FATAL_FAILURE(Fill(m_card));
  // The expected listing is read by mtools before the engine opens the image.
  const Listing expected = ParseMdir(m_card.MtoolsOutput("mdir", "-/ -a ::/"),
                                     ParseMattrib(m_card.MtoolsOutput("mattrib", "-/ ::/")));
  // The root, \DCIM, its two nested folders and \Docs. This also catches output the parsers could
  // not read, which would leave the listing short.
  ASSERT_EQ(expected.size(), 5u);
  ASSERT_NO_FATAL_FAILURE(m_card.Attach());
  SetCacheSettings(true, false, true, false);

  FATVOLUME vol;
  ASSERT_TRUE(CFATHelper::FATInit(&vol, FatTestCard::kFolder));
  EXPECT_EQ(vol.btFATType, format.btType);
  // On a partitioned card the boot sector has to be found at the start of the partition, otherwise
  // it is sector 0.
  EXPECT_EQ(vol.dwBootSector, format.bPartition ? FatTestCard::kPartitionStart : 0u);
  Collector walk;
  EXPECT_TRUE(CFATHelper::EnumFATFS(&vol, "\\", "*", &walk, true));
  EXPECT_TRUE(CFATHelper::FATClose(&vol));

  // The entries of a folder are compared as a vector, so their order in the directory counts too.
  EXPECT_EQ(walk.listing, expected);
  EXPECT_EQ(walk.labels, std::vector<std::string>{"MYCARD"});
}

INSTANTIATE_TEST_SUITE_P(Images, DirWalkerOracleTest, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.pszName); });

class DirWalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(2048, "-F 12"));
    ASSERT_NO_FATAL_FAILURE(Fill(m_card));
  }

  // Separate from SetUp so that a test can read the image file before the engine has opened it.
  void Open() {
    ASSERT_NO_FATAL_FAILURE(m_card.Attach());
    SetCacheSettings(true, false, true, false);
    ASSERT_TRUE(CFATHelper::FATInit(&m_vol, FatTestCard::kFolder));
  }

  std::vector<std::string> Names(const std::string& spec) {
    std::vector<std::string> names;
    FATFINDDATA find;
    // FindFirstFATEntry fills the find data that the next calls continue from. The close below is
    // also reached when nothing was found.
    for (bool found = CFATHelper::FindFirstFATEntry(&find, &m_vol, spec); found;
         found = CFATHelper::FindNextFATEntry(&find)) {
      names.push_back(find.strName);
    }
    CFATHelper::FindCloseFAT(&find);
    return names;
  }

  FatTestCard m_card;
  FATVOLUME m_vol;
};

TEST_F(DirWalkerTest, SpecificationsSelectFolderAndMask) {
  ASSERT_NO_FATAL_FAILURE(Open());
  // Without a mask after it, a folder's path finds the folder itself and not its contents.
  EXPECT_EQ(Names("\\DCIM"), std::vector<std::string>{"DCIM"});
  // Folder names match regardless of case, and the results carry the case stored on the card.
  EXPECT_EQ(Names("\\dcim\\*"), (std::vector<std::string>{".", "..", "Long folder name",
                                                          "a file with a long name.txt", "empty.dat"}));
  EXPECT_EQ(Names("\\DCIM\\long folder name\\Deeper still\\*.jpeg"),
            std::vector<std::string>{"Holiday photo 2024.jpeg"});
  // The question mark stands for exactly one character, so 30 to 39 match and plain 3 does not.
  EXPECT_EQ(Names("\\Docs\\Report number 3?.txt").size(), 10u);

  StartTestLog({"AppLog_LogWarn"});
  // A mask is missing after the last backslash, the leading backslash is missing, there is no name
  // at all, or the folder does not exist. Each of these must find nothing.
  for (const char* bad : {"\\DCIM\\", "DCIM\\*", "\\", "", "\\Nowhere\\*"}) EXPECT_TRUE(Names(bad).empty()) << bad;
  const auto lines = TestLogLines(m_card.Device());
  // The count is exact, so a warning written twice for one call fails as well.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "warn:   Invalid file specification 'DCIM\\*'"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "warn:   Invalid file specification '\\'"), 1);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
}

TEST_F(DirWalkerTest, CallbackEndsOnlyItsOwnLevel) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Collector walk;
  // Stops at "." of \DCIM\Long folder name and keeps answering false:
  // \DCIM asks once more for its next entry, then ends too.
  walk.stopAfter = 4;
  // The walk counts ".", ".." and "Long folder name", enters that folder and stops at its "." as
  // the fourth entry. Back in \DCIM the next file is the fifth and ends that level. The result is
  // still true, as a stop by the callback is no error.
  EXPECT_TRUE(CFATHelper::EnumFATFS(&m_vol, "\\DCIM", "*", &walk, true));
  EXPECT_EQ(walk.listing["::/DCIM"].size(), 4u);
  EXPECT_EQ(walk.listing["::/DCIM/Long folder name"].size(), 1u);
  // Without a callback the walk is refused.
  EXPECT_FALSE(CFATHelper::EnumFATFS(&m_vol, "\\", "*", nullptr, true));
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
}

TEST_F(DirWalkerTest, RecursionEntersOnlyMatchingFolders) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Collector walk;
  // DCIM holds "Long folder name" but does not match itself.
  EXPECT_TRUE(CFATHelper::EnumFATFS(&m_vol, "\\", "*o*", &walk, true));
  std::vector<std::string> folders;
  for (const auto& [folder, entries] : walk.listing) folders.push_back(folder);
  // The map keeps its keys sorted, so the order does not depend on the walk.
  EXPECT_EQ(folders, (std::vector<std::string>{"::/", "::/Docs"}));
  // The mask also applies to the entries inside: the forty reports contain an "o", "." and ".." do
  // not.
  EXPECT_EQ(walk.listing["::/Docs"].size(), 40u);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
}

// Names that mtools stores as short entries alone: in its OEM code page
// 850, where "Ø" is byte 0x9D (437 reads it as "¥"), and with the entry's
// flags for a base or an extension in lower case. The engine's walk and
// the card folder's own driver read them alike.
TEST(DirWalkerShortNameTest, ReadInTheOemCodePageAndCaseOfTheEntry) {
  FatTestCard card;
  ASSERT_NO_FATAL_FAILURE(card.MakeImage(2048, "-F 12"));
  std::string files;
  for (const char* name : {"lower.txt", "UPPER.txt", "CAFÉ.TXT", "ØRE.txt", "øre2.TXT"})
    files += " " + FatTestCard::Quote(card.HostFile(name, "x"));
  // The locale in front of the command makes mcopy read the names as UTF-8.
  card.Mtools("LC_ALL=C.UTF-8 mcopy", files + " ::/");

  // Both code pages have "É" at the same byte, so that name stays equal and only the two with "Ø"
  // differ.
  const struct {
    uint32_t dwCodePage;
    std::vector<std::string> names;
    std::string strShortName;  // of the fourth file
  } cases[] = {
      {850, {"lower.txt", "UPPER.txt", "CAFÉ.TXT", "ØRE.txt", "øre2.TXT"}, "ØRE     TXT"},
      {437, {"lower.txt", "UPPER.txt", "CAFÉ.TXT", "¥RE.txt", "¥re2.TXT"}, "¥RE     TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dwCodePage);
    // The same image is attached anew for each code page; nothing on it changes between the
    // rounds.
    ASSERT_NO_FATAL_FAILURE(card.Attach(c.dwCodePage));
    FATVOLUME vol;
    ASSERT_TRUE(CFATHelper::FATInit(&vol, FatTestCard::kFolder));
    std::vector<std::string> walked;
    std::vector<std::string> shortNames;
    FATFINDDATA find;
    for (bool found = CFATHelper::FindFirstFATEntry(&find, &vol, "\\*"); found;
         found = CFATHelper::FindNextFATEntry(&find)) {
      walked.push_back(find.strName);
      shortNames.push_back(find.strShortName);
    }
    CFATHelper::FindCloseFAT(&find);
    EXPECT_TRUE(CFATHelper::FATClose(&vol));
    EXPECT_EQ(walked, c.names);
    // The short name is the raw 8 and 3 characters, padded and without a dot. Its extension stays
    // in upper case although the entry's flag shows it in lower case in the full name.
    EXPECT_EQ(shortNames.at(3), c.strShortName);

    std::vector<std::string> listed;
    // The second way to the same folder goes through the platform's file search instead of the
    // engine and must give the same names in the same order.
    platform::FindFile folder;
    platform::FindData data;
    for (bool found = folder.First("\\Storage Card\\*", &data); found; found = folder.Next(&data))
      listed.push_back(data.strFileName);
    EXPECT_EQ(listed, c.names);
  }
}

TEST_F(DirWalkerTest, UpdateDirEntryChangesOnlyTheFirstCluster) {
  // Taken before the volume is opened, so the comparison covers whatever the engine writes up to
  // its close.
  const std::string before = fatimage::ReadHostFile(m_card.Image());
  ASSERT_NO_FATAL_FAILURE(Open());
  for (const char* spec : {"\\readme.txt", "\\DCIM\\EMPTY.DAT"}) {
    FATFINDDATA find;
    ASSERT_TRUE(CFATHelper::FindFirstFATEntry(&find, &m_vol, spec)) << spec;
    // The new cluster number has bits in both 16-bit halves, 0x0001 and 0x0123, which a directory
    // entry stores in two separate places.
    EXPECT_TRUE(CFATHelper::UpdateDirEntry(&m_vol, &find, 0x00010123));
    CFATHelper::FindCloseFAT(&find);
  }
  FATFINDDATA find;
  ASSERT_TRUE(CFATHelper::FindFirstFATEntry(&find, &m_vol, "\\DCIM\\empty.dat"));
  EXPECT_EQ(find.dwFirstCluster, 0x00010123u);  // read back through the cluster cache
  // Read-only and archive, as Fill left them: the update must not touch the attributes.
  EXPECT_EQ(find.dwFileAttributes, 0x21u);
  CFATHelper::FindCloseFAT(&find);
  EXPECT_TRUE(CFATHelper::FATClose(&m_vol));
  // The volume is closed and the card detached before the image file is read again.
  m_card.Detach();

  const std::string after = fatimage::ReadHostFile(m_card.Image());
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    ++changed;
    // Directory entries are 32 bytes long and aligned to that size in the image. Byte 20 is the
    // low byte of the cluster's high half, 26 and 27 are the low half. Byte 21 stays zero, since
    // the high half is 0x0001.
    EXPECT_TRUE(i % 32 == 20 || i % 32 == 26 || i % 32 == 27) << "byte " << i;
  }
  // Without this an update that never reached the image would pass, as the loop would find no
  // difference.
  EXPECT_GT(changed, 0);
}

}  // namespace
