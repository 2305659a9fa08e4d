// The collector's rules and their precedence, on files of the object store.

#include "tools/cleanup/FSCollect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileAttributes.h"
#include "tests/tools/cleanup/CleanupTestDevice.h"
#include "tools/cleanup/CollectResultList.h"

namespace {

using Configure = std::function<void(CFSCollect&)>;

// Gives the tests one small tree in \Temp and \My Documents. Collect runs a single rule set over
// it and returns the list as text, one line for each item with the set and the reason that brought
// it in.
class FSCollectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_device.Put("\\Temp\\a.tmp");
    m_device.Put("\\Temp\\setup.log", "Setup finished.");
    m_device.Put("\\Temp\\Letter v1.2.doc");
    m_device.Put("\\Temp\\Keep\\notes.tmp");
    m_device.Put("\\Temp\\Deep\\Deeper\\b.tmp");
    // Two folders, one in the other, with no file in either: the case the rules for empty folders
    // need.
    m_device.Folder("\\Temp\\Empty\\Also empty");
    m_device.Put("\\My Documents\\c.tmp", "12345");
    m_device.Put("\\My Documents\\report.doc");
  }

  // Without a start folder from setup the whole store is walked. The results are added to
  // m_results, so the returned text includes those of earlier calls until the test clears the
  // list.
  std::vector<std::string> Collect(const Configure& setup, const std::string& name = "Set") {
    CFSCollect collect;
    collect.SetName(name);
    setup(collect);
    collect.CollectFiles(false, &m_results);
    return Described(m_results);
  }

  CleanupTestDevice m_device;
  CCollectResultList m_results;
};

TEST_F(FSCollectTest, FileRulesExcludeBeforeInclude) {
  EXPECT_EQ(Collect([](CFSCollect& c) {
              EXPECT_TRUE(c.AddIncludeFileRule("tmp", "*.tmp", true, 0));
              EXPECT_TRUE(c.AddIncludeFileRule("doc", "*.doc", true, 0));
              EXPECT_TRUE(c.AddExcludeFileRule("mine", "c.*", true, 0));
              EXPECT_TRUE(c.AddExcludeFileRule("off", "*.tmp", false, 0));
            }),
            (std::vector<std::string>{
                "\\My Documents\\report.doc (Set:Include file)",
                "\\Temp\\a.tmp (Set:Include file)",
                "\\Temp\\Deep\\Deeper\\b.tmp (Set:Include file)",
                "\\Temp\\Keep\\notes.tmp (Set:Include file)",
                "\\Temp\\Letter v1.2.doc (Set:Include file)",
            }));
}

TEST_F(FSCollectTest, IncludeFolderCollectsItsFilesUnlessAFileRuleOrAnExcludedFolderKeepsThemOut) {
  EXPECT_EQ(Collect([](CFSCollect& c) {
              // The flags after the folder stand for files in sub-folders, sub-folders themselves,
              // the root folder, enabled, and empty folders only. Here the files at any depth are
              // taken but no folder is listed.
              EXPECT_TRUE(c.AddIncludeFolder("temp", "\\Temp", true, false, false, true, false, 0));
              // "Letter v1.2.doc" has to match on its last dot; taking "2.doc" or "1.2.doc" for
              // the extension would leave the file in the list.
              EXPECT_TRUE(c.AddExcludeFileRule("documents", "*.doc", true, 0));  // a name with dots inside
              EXPECT_TRUE(c.AddExcludeFolder("keep", "\\Temp\\Keep", true, true, 0));
            }),
            (std::vector<std::string>{
                "\\Temp\\a.tmp (Set:Include folder item)",
                "\\Temp\\Deep\\Deeper\\b.tmp (Set:Include folder item)",
                "\\Temp\\setup.log (Set:Include folder item)",
            }));
}

// Deep is the root of the first rule and also a sub-folder of the second, yet it appears once, as
// a root folder. \Temp is missing because its rule does not include the root, and the exclude rule
// "*" keeps every file out while the folders remain.
TEST_F(FSCollectTest, FolderItemsByRootAndSubFolderRules) {
  EXPECT_EQ(Collect([](CFSCollect& c) {
              EXPECT_TRUE(c.AddIncludeFolder("deep", "\\Temp\\Deep", false, true, true, true, false, 0));
              EXPECT_TRUE(c.AddIncludeFolder("temp", "\\Temp", false, true, false, true, false, 0));
              EXPECT_TRUE(c.AddExcludeFolder("keep", "\\Temp\\Keep", true, true, 0));
              EXPECT_TRUE(c.AddExcludeFileRule("no files", "*", true, 0));
            }),
            (std::vector<std::string>{
                "\\Temp\\Deep\\ (Set:Root folder)",
                "\\Temp\\Deep\\Deeper\\ (Set:Sub folder)",
                "\\Temp\\Empty\\ (Set:Sub folder)",
                "\\Temp\\Empty\\Also empty\\ (Set:Sub folder)",
            }));
}

// Empty holds another folder but no file at any depth, so both count as empty. Deep does not,
// because of b.tmp two levels down. The files directly in \Temp, which an ordinary folder rule
// would take, are left out as well.
TEST_F(FSCollectTest, EmptyFoldersOnlyCollectsFoldersWithoutAnyFileBelowAndNoFiles) {
  EXPECT_EQ(Collect([](CFSCollect& c) {
              EXPECT_TRUE(c.AddIncludeFolder("empty", "\\Temp", false, true, false, true, true, 0));
            }),
            (std::vector<std::string>{
                "\\Temp\\Empty\\ (Set:Sub folder)",
                "\\Temp\\Empty\\Also empty\\ (Set:Sub folder)",
            }));
  EXPECT_TRUE(m_device.Logged("note:   Folder '\\Temp\\Empty' is empty..."));
}

// A folder is empty only when every folder below it was read in full: a
// tree deeper than the path limit holds what the walk could not see.
TEST_F(FSCollectTest, AFolderTooDeepToReadIsNotEmpty) {
  // The tree is made on the host, past the device's file services that Put and Folder go through.
  // After \Deep, 100 levels of \d make a device path of 205 characters, with the only file at the
  // bottom.
  std::filesystem::path host = m_device.Device().StorePath("Deep");
  for (int level = 0; level < 100; ++level) host /= "d";
  std::filesystem::create_directories(host);
  std::ofstream(host / "bottom.txt") << "kept";
  const std::vector<std::string> found = Collect([](CFSCollect& c) {
    c.SetStartFolder("\\Deep");
    EXPECT_TRUE(c.AddIncludeFolder("empty", "\\Deep", false, true, true, true, true, 0));
  });
  // The message is put together only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(found.empty()) << found.size() << " folders taken as empty, the first " << found.front();
}

// Each rule would match a great deal if it were enabled: all of \Temp with its root, and every
// file of the store.
TEST_F(FSCollectTest, DisabledRulesCollectNothing) {
  EXPECT_TRUE(Collect([](CFSCollect& c) {
                EXPECT_TRUE(c.AddIncludeFolder("off", "\\Temp", true, true, true, false, false, 0));
                EXPECT_TRUE(c.AddIncludeFileRule("off", "*", false, 0));
              }).empty());
}

// A disabled exclude folder rule still keeps the files of its folder out,
// but no longer its sub-folders.
TEST_F(FSCollectTest, DisabledExcludeFolderKeepsOnlyItsFilesOut) {
  // The folders Deep and Deeper are listed, but b.tmp inside them is not. With the exclude rule
  // enabled, the two folders would be missing too, as Keep is in the earlier tests.
  EXPECT_EQ(Collect([](CFSCollect& c) {
              EXPECT_TRUE(c.AddIncludeFolder("temp", "\\Temp", true, true, false, true, false, 0));
              EXPECT_TRUE(c.AddExcludeFolder("deep", "\\Temp\\Deep", true, false, 0));
            }),
            (std::vector<std::string>{
                "\\Temp\\a.tmp (Set:Include folder item)",
                "\\Temp\\Deep\\ (Set:Sub folder)",
                "\\Temp\\Deep\\Deeper\\ (Set:Sub folder)",
                "\\Temp\\Empty\\ (Set:Sub folder)",
                "\\Temp\\Empty\\Also empty\\ (Set:Sub folder)",
                "\\Temp\\Keep\\ (Set:Sub folder)",
                "\\Temp\\Keep\\notes.tmp (Set:Include folder item)",
                "\\Temp\\Letter v1.2.doc (Set:Include folder item)",
                "\\Temp\\setup.log (Set:Include folder item)",
            }));
}

TEST_F(FSCollectTest, SizeAndAccessFiltersComeBeforeRules) {
  // 100000000 steps of 100 ns are 10 seconds after the start of 1601, and the limit of 200000000
  // used below is 20 seconds. Only a.tmp lies before the limit; the other files have the time of
  // their creation.
  platform::FileTime old = 100000000;
  ASSERT_TRUE(platform::FileSystem::SetTimes("\\Temp\\a.tmp", nullptr, &old, nullptr));
  EXPECT_EQ(Collect([](CFSCollect& c) {
              EXPECT_TRUE(c.AddIncludeFileRule("tmp", "*.tmp", true, 0));
              c.SetFlags(CFSCollect::kAccessedAfter | CFSCollect::kMinSize | CFSCollect::kMaxSize);
              c.SetAccessedAfter(200000000);
              // Both limits are inclusive: the files of 1 byte pass the minimum of 1, and c.tmp
              // with 5 bytes passes the maximum of 5. The file setup.log matches no rule.
              c.SetMinSize(1);
              c.SetMaxSize(5);
            }),
            (std::vector<std::string>{
                "\\My Documents\\c.tmp (Set:Include file)",
                "\\Temp\\Deep\\Deeper\\b.tmp (Set:Include file)",
                "\\Temp\\Keep\\notes.tmp (Set:Include file)",
            }));
  // Without this the three files of the first pass would still be in the list.
  m_results.Clear();
  EXPECT_EQ(Collect([](CFSCollect& c) {
              EXPECT_TRUE(c.AddIncludeFileRule("tmp", "*.tmp", true, 0));
              c.SetFlags(CFSCollect::kAccessedBefore | CFSCollect::kMaxSize);
              c.SetAccessedBefore(200000000);
              c.SetMaxSize(4);
            }),
            (std::vector<std::string>{"\\Temp\\a.tmp (Set:Include file)"}));
}

// Sizes are 64-bit: a file of 2^32 bytes lies above a maximum of 2^32 - 1.
TEST_F(FSCollectTest, SizesAboveFourGigabytesCompareWhole) {
  m_device.Put("\\Big\\huge.bin", "");
  // The size is set on the host file instead of writing 4 GB through the device.
  std::filesystem::resize_file(m_device.Device().StorePath("Big/huge.bin"), 0x100000000ull);
  // Both limits are set to the same value in each run, and the flag alone decides which one
  // applies.
  const auto bigFiles = [this](uint32_t flag) {
    m_results.Clear();
    return Collect([flag](CFSCollect& c) {
      c.SetStartFolder("\\Big");
      EXPECT_TRUE(c.AddIncludeFileRule("all", "*", true, 0));
      c.SetFlags(flag);
      c.SetMinSize(CFSCollect::kDefaultMaxSize);
      c.SetMaxSize(CFSCollect::kDefaultMaxSize);
    }).size();
  };
  // Cut to 32 bits the size would be 0, which passes the maximum and misses the minimum: the
  // opposite of both expectations.
  EXPECT_EQ(bigFiles(CFSCollect::kMaxSize), 0u);
  EXPECT_EQ(bigFiles(CFSCollect::kMinSize), 1u);
}

// A lists a.tmp first. B adds its reason to that entry and appends the two other files of \Temp,
// and C adds one more reason without moving anything. B takes neither sub-folders nor the files in
// them, so notes.tmp is absent.
TEST_F(FSCollectTest, AnItemOfSeveralSetsIsListedOnceWithEveryReason) {
  const Configure tmp = [](CFSCollect& c) { EXPECT_TRUE(c.AddIncludeFileRule("tmp", "a.tmp", true, 0)); };
  Collect(tmp, "A");
  Collect([](CFSCollect& c) { EXPECT_TRUE(c.AddIncludeFolder("temp", "\\Temp", false, false, false, true, false, 0)); },
          "B");
  EXPECT_EQ(Collect(tmp, "C"), (std::vector<std::string>{
                                   "\\Temp\\a.tmp (A:Include file, B:Include folder item, C:Include file)",
                                   "\\Temp\\Letter v1.2.doc (B:Include folder item)",
                                   "\\Temp\\setup.log (B:Include folder item)",
                               }));
}

TEST_F(FSCollectTest, UnresolvedTokensMatchNothing) {
  EXPECT_TRUE(Collect([](CFSCollect& c) {
                // If an unknown token were just dropped, "\" would be left and the rule would
                // cover the whole store. In the same way the start folder below would become
                // \Temp. An unresolved path therefore has to match nothing at all.
                EXPECT_TRUE(c.AddIncludeFolder("nowhere", "%NETFRONT_CACHE%\\", true, true, true, true, false, 0));
              }).empty());
  EXPECT_TRUE(Collect([](CFSCollect& c) {
                c.SetStartFolder("%UNKNOWN%\\Temp");
                EXPECT_TRUE(c.AddIncludeFileRule("all", "*", true, 0));
              }).empty());
  EXPECT_TRUE(m_device.Logged("note:   Start folder is NULL..."));
}

TEST_F(FSCollectTest, TheProgramsOwnFilesAndTheLogAreNeverCollected) {
  // Of the three files only the one in Other may appear. The program's folder is missing from the
  // list too, although the folder rule takes sub-folders.
  m_device.Put("\\Program Files\\Klemmick\\Klemmick.exe");
  m_device.Put("\\Program Files\\Klemmick\\FSCRules\\old.tmp");
  m_device.Put("\\Program Files\\Other\\install.log");
  // Both rules cover install.log, and the reason given is that of the folder rule, so folder rules
  // are tried before file rules.
  EXPECT_EQ(Collect([](CFSCollect& c) {
              c.SetStartFolder("\\Program Files");
              EXPECT_TRUE(c.AddIncludeFileRule("all", "*", true, 0));
              EXPECT_TRUE(c.AddIncludeFolder("everything", "\\Program Files", true, true, false, true, false, 0));
            }),
            (std::vector<std::string>{"\\Program Files\\Other\\ (Set:Sub folder)",
                                      "\\Program Files\\Other\\install.log (Set:Include folder item)"}));
  m_results.Clear();
  // The walk starts at the root this time, where the log that the fixture's device opened also
  // matches "*.log".
  EXPECT_EQ(Collect([](CFSCollect& c) { EXPECT_TRUE(c.AddIncludeFileRule("logs", "*.log", true, 0)); }),
            (std::vector<std::string>{"\\Program Files\\Other\\install.log (Set:Include file)",
                                      "\\Temp\\setup.log (Set:Include file)"}))
      << "the open log \\Klemmick.log stays";
}

TEST_F(FSCollectTest, SizeOnlyTotalsWithoutResultsAndAScanChangesNothing) {
  const auto before = m_device.Snapshot();
  CFSCollect collect;
  EXPECT_TRUE(collect.AddIncludeFolder("temp", "\\Temp", true, true, true, true, false, 0));
  // This rule takes empty folders only, so the files of \My Documents are not part of the totals.
  EXPECT_TRUE(collect.AddIncludeFolder("empty", "\\", false, true, false, true, true, 0));
  collect.CollectFiles(true, &m_results);
  EXPECT_EQ(m_results.Size(), 0u);
  // Four files of 1 byte and the 15 bytes of setup.log. In the object store the size on disk
  // equals the size; there is no rounding up to clusters as on a card.
  EXPECT_EQ(collect.GetTotalSize(), 1u + 1 + 1 + 1 + 15);
  EXPECT_EQ(collect.GetTotalSizeOnDisk(), collect.GetTotalSize());
  collect.CollectFiles(false, &m_results);
  // Five files, \Temp and its five sub-folders make 11. The twelfth is \Program Files, which holds
  // only the program's folder and no file.
  EXPECT_EQ(m_results.Size(), 12u) << "with the empty \\Program Files";
  EXPECT_EQ(m_device.Snapshot(), before);
}

TEST_F(FSCollectTest, ACancelledWalkStopsAndAResetKeepsTheRequest) {
  // The collector reads the flag through a pointer, so the flag is declared first and outlives the
  // collector.
  std::atomic<bool> cancel = true;
  CFSCollect collect;
  collect.SetCancelFlag(&cancel);
  // Resetting after the flag was set must not lose it, or the first walk below would run and
  // return files.
  collect.ResetRuleSet();
  EXPECT_TRUE(collect.AddIncludeFileRule("all", "*", true, 0));
  collect.CollectFiles(false, &m_results);
  EXPECT_EQ(m_results.Size(), 0u);
  cancel = false;
  collect.CollectFiles(false, &m_results);
  // Five files in \Temp and two in \My Documents. The same collector works again once the flag is
  // cleared, with its rules intact.
  EXPECT_EQ(m_results.Size(), 7u);
}

TEST(FSCollectLimitTest, EachListTakes10001RulesAndRefusesMore) {
  CleanupTestDevice device;
  CFSCollect collect;
  const std::function<bool()> adders[] = {
      [&] { return collect.AddIncludeFolder("r", "\\r", true, true, true, true, false, 0); },
      [&] { return collect.AddExcludeFolder("r", "\\r", true, true, 0); },
      [&] { return collect.AddIncludeFileRule("r", "*", true, 0); },
      [&] { return collect.AddExcludeFileRule("r", "*", true, 0); },
  };
  for (const auto& add : adders) {
    // The same rule is added again and again, so duplicates are accepted and each takes a place.
    // The lists have separate limits: one that is full does not keep the next from filling.
    for (size_t i = 0; i < CFSCollect::kMaxRules; ++i) ASSERT_TRUE(add());
    EXPECT_FALSE(add());
  }
  // The refused call has left the list at its limit.
  EXPECT_EQ(collect.IncludeFolders().size(), CFSCollect::kMaxRules);
  EXPECT_EQ(collect.ExcludeFiles().size(), CFSCollect::kMaxRules);
  for (const char* line : {"warn: CFSCollect::AddIncludeFolder() Maximum number of include folders reached, aborting...",
                           "warn: CFSCollect::AddExcludeFolder() Maximum number of exclude folders reached, aborting...",
                           "warn: CFSCollect::AddIncludeFileRule() Maximum number of include files reached, aborting...",
                           "warn: CFSCollect::AddExcludeFileRule() Maximum number of include files reached, aborting..."})
    EXPECT_TRUE(device.Logged(line)) << line;
}

TEST(FSCollectLimitTest, ExcludeFolderRulesAlwaysCoverRootAndFiles) {
  CleanupTestDevice device;
  CFSCollect collect;
  // The flag passed as false is overridden: the rule still covers the files in sub-folders, and
  // its root as well. The last argument is stored unchanged.
  EXPECT_TRUE(collect.AddExcludeFolder("x", "\\x", false, true, 7));
  const FolderRule& rule = collect.ExcludeFolders()[0];
  EXPECT_TRUE(rule.bIncludeRoot);
  EXPECT_TRUE(rule.bIncludeFilesInSubfolders);
  EXPECT_FALSE(rule.bEmptyFoldersOnly);
  EXPECT_FALSE(rule.bIncludeSubfolders);
  EXPECT_EQ(rule.dwReserved, 7u);
}

}  // namespace
