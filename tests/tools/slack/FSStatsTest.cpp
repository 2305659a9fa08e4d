// Statistics and slack of folders on cards made by mkfs.fat and filled by
// mtools (walked raw by the FAT engine) and in the object store.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/SizeText.h"
#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/TestHooks.h"
#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"
#include "tests/app/TestLog.h"
#include "tests/fat/FatTestCard.h"
#include "tools/slack/FSStats.h"

namespace {

constexpr const char* kCardPath = "\\Storage Card";
constexpr uint32_t kClusterSize = 4096;
// A FAT12 card of about 1000 clusters of 4096 bytes.
constexpr uint32_t kCardKilobytes = 4096;
// Eight sectors of 512 bytes make one cluster of 4096 bytes, so this option and kClusterSize have
// to change together. With kCardKilobytes the image stays near 1000 clusters, well inside what
// FAT12 can number.
constexpr const char* kCardOptions = "-F 12 -s 8";

// Compares percentages as text with the two decimals the log also shows. 4095 of 4096 bytes is
// 99.9756 percent and gives "99.98", so the tests need no tolerance for float rounding.
std::string TwoDecimals(float value) { return fmt::format("{:.2f}", value); }

// The lines from the first one equal to `first` on, `count` of them.
std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, const std::string& first, size_t count) {
  const auto it = std::find(lines.begin(), lines.end(), first);
  if (it == lines.end()) return {};
  return std::vector<std::string>(it, it + std::min<size_t>(count, lines.end() - it));
}

// Matches whole lines, so the level tag and the spaces behind it belong to the text a caller
// passes.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Records the item count at every change, so each call must follow
// exactly one counted item.
class CountingSink : public IFSStatsSink {
 public:
  // The pointer is only borrowed: the CFSStats object has to outlive the sink.
  explicit CountingSink(CFSStats* pStats) : m_pStats(pStats) {}
  // Recomputes the slack in the middle of a run, as a live display would, so the totals checked
  // afterwards also show that this does not disturb the collection. The sum of files and folders
  // must grow by one per call; a skipped item would leave a gap in the list and a second call for
  // one item would repeat a number.
  void OnStatsChanged(FSSTATS* pRecord) override {
    m_pStats->ComputeSlack();
    counts.push_back(pRecord->dwFileCount + pRecord->dwFolderCount);
  }
  void OnStatsDone() override { ++done; }

  std::vector<uint32_t> counts;
  int done = 0;

 private:
  CFSStats* m_pStats;
};

class FSStatsCardTest : public ::testing::Test {
 protected:
  // The frozen tick count makes every duration zero, which is why the tests can expect "Done in 0
  // milliseconds" literally. ASSERT_NO_FATAL_FAILURE is needed because a fatal failure inside a
  // helper only returns from that helper.
  void SetUp() override {
    platform::TestHooks::SetTickCount(1000);
    ASSERT_NO_FATAL_FAILURE(m_card.MakeImage(kCardKilobytes, kCardOptions));
  }

  // Writes the content to a host file and copies it into the image with mcopy, where "::/" names
  // the root of the image. Folders in the path must exist already, so mmd has to run before the
  // first Put into a subfolder.
  void Put(const std::string& path, const std::string& content) {
    const std::string host = m_card.HostFile("content", content);
    m_card.Mtools("mcopy", FatTestCard::Quote(host) + " " + FatTestCard::Quote("::/" + path));
  }

  // Ends the preparation of the image: all mtools calls come before it, since they write to the
  // image from outside the device. The log is opened only after the card is attached.
  void Start() {
    ASSERT_NO_FATAL_FAILURE(m_card.Attach());
    StartTestLog({"AppLog_LogErr", "AppLog_LogNotice", "AppLog_LogInfo"});
  }

  std::vector<std::string> Log() { return TestLogLines(m_card.Device()); }

  // Declared before m_stats and therefore destroyed after it, so the card is still there while the
  // statistics object goes away.
  FatTestCard m_card;
  CFSStats m_stats;
};

TEST_F(FSStatsCardTest, OneByteFileFillsAWholeClusterAtEverySize) {
  Put("one.txt", "x");
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_TRUE(m_stats.CollectStats(kCardPath, "*", true, nullptr, true, nullptr));

  // CollectStats got no record of its own to fill, so the results are read from the one GetStats()
  // returns.
  const FSSTATS& s = *m_stats.GetStats();
  EXPECT_EQ(s.dwFileCount, 1u);
  EXPECT_EQ(s.dwFolderCount, 0u);
  EXPECT_EQ(s.qwFileSize, 1u);
  EXPECT_EQ(s.qwFileSizeOnDisk, kClusterSize);
  EXPECT_EQ(s.dwClusterSize, kClusterSize);
  EXPECT_EQ(s.qwSlackBytes, 4095u);
  EXPECT_EQ(TwoDecimals(s.fSlackPct), "99.98");
  EXPECT_EQ(s.qwMountSize, CFSUtil::GetVolumeTotalBytes(kCardPath));
  EXPECT_GT(s.qwMountSize, 0u);
  // 512 shifted by k runs through the cluster sizes 512, 1024 and so on up to 65536. A single byte
  // takes exactly one cluster at each size, so the slack is the cluster size less one.
  for (int k = 0; k < FSSTATS::kSlackSizes; ++k) {
    const uint64_t cluster = 512u << k;
    EXPECT_EQ(s.aSlack[k].qwSizeOnDisk, cluster) << cluster;
    EXPECT_EQ(s.aSlack[k].qwSlackBytes, cluster - 1) << cluster;
    // An exact float comparison: the expected value has to multiply before it divides, since
    // another order of the same operations can round to a neighbouring float.
    EXPECT_EQ(s.aSlack[k].fSlackPct, (float(cluster) - 1.0f) * 100.0f / float(cluster)) << cluster;
  }

  const std::vector<std::string> log = Log();
  // The Reset pair stands inside the CollectStats trace because bResetStats is true. This list and
  // the dump below are matched as two separate blocks, so lines logged between them are not
  // checked.
  const std::vector<std::string> collect = {
      "dbug: CFSStats::CollectStats(pchFolder = '\\Storage Card', pchMask = '*', bRecursive = TRUE, "
      "bResetStats = TRUE)...",
      "dbug: CFSStats::Reset()...",
      "dbug: CFSStats::Reset()",
      "note:   Resource 'Storage Card' uses clusters 4096 bytes long...",
      "note:   FAT file system, enumerating using IEnumFATFS...",
  };
  EXPECT_EQ(LinesFrom(log, collect[0], collect.size()), collect);
  // The mount size depends on how mkfs.fat lays out the card, so its line is built from the record
  // and not written as a literal.
  const std::string mount = fmt::format("note:   Mount total size: {} bytes ({})", s.qwMountSize,
                                        FormatSize(s.qwMountSize, false, true));
  // The block pins the wording down to the singular "1 file" beside "0 folders". Kilobytes are cut
  // and not rounded: 4095 bytes are 3.999 KB and appear as 3.99. Percentages are rounded, so 32767
  // of 32768 bytes shows as 100.00%.
  const std::vector<std::string> dump = {
      "dbug: CFSStats::Dump()...",
      mount,
      "note:   1 file found",
      "note:   0 folders found",
      "note:   Total file size accordingly to the OS: 1 bytes",
      "note:   Total file size on disk: 4096 bytes",
      "note:   Total folder size accordingly to the OS: 0 bytes",
      "note:   Total folder size on disk: 0 bytes",
      "note:   Number of Archive files: 1",
      "note:   Number of Archive folders: 0",
      "note:   Number of Read-Only files: 0",
      "note:   Number of Read-Only folders: 0",
      "note:   Number of System files: 0",
      "note:   Number of System folders: 0",
      "note:   Number of Hidden files: 0",
      "note:   Number of Hidden folders: 0",
      "note:   Slack size for current cluster size (4096 bytes): 99.98% (3.99 KB, 4095 bytes wasted)",
      "note:   Theoretical slack size for 512 byte cluster: 99.80% (0.49 KB, 511 bytes wasted)",
      "note:   Theoretical slack size for 1024 byte cluster: 99.90% (0.99 KB, 1023 bytes wasted)",
      "note:   Theoretical slack size for 2048 byte cluster: 99.95% (1.99 KB, 2047 bytes wasted)",
      "note:   Theoretical slack size for 4096 byte cluster: 99.98% (3.99 KB, 4095 bytes wasted)",
      "note:   Theoretical slack size for 8192 byte cluster: 99.99% (7.99 KB, 8191 bytes wasted)",
      "note:   Theoretical slack size for 16384 byte cluster: 99.99% (15.99 KB, 16383 bytes wasted)",
      "note:   Theoretical slack size for 32768 byte cluster: 100.00% (31.99 KB, 32767 bytes wasted)",
      "note:   Theoretical slack size for 65536 byte cluster: 100.00% (63.99 KB, 65535 bytes wasted)",
      "dbug: CFSStats::Dump()",
      "note:   Done in 0 milliseconds, average speed = 0.00 milliseconds per file/folder",
      "dbug: CFSStats::CollectStats()",
  };
  EXPECT_EQ(LinesFrom(log, dump[0], dump.size()), dump);
}

// Root: label, a.txt (3), sys.dat (5000, system), empty.dat (0, no
// attribute), Secret (hidden, read-only) with inner.txt (10), Plain with
// Deep with deep.bin (65536).
TEST_F(FSStatsCardTest, CountsFilesFoldersAndAttributesOfATree) {
  // The order matters: Plain must exist before Deep can be made in it.
  m_card.Mtools("mmd", "::/Secret ::/Plain ::/Plain/Deep");
  Put("a.txt", "abc");
  Put("sys.dat", std::string(5000, 's'));
  Put("empty.dat", "");
  Put("Secret/inner.txt", std::string(10, 'i'));
  Put("Plain/Deep/deep.bin", std::string(65536, 'd'));
  // Files copied by mcopy carry the archive attribute. Clearing it on the three folders and on
  // empty.dat leaves a.txt, sys.dat, inner.txt and deep.bin, hence four archive files and no
  // archive folder below.
  m_card.Mtools("mattrib", "-a ::/Secret ::/Plain ::/Plain/Deep ::/empty.dat");
  m_card.Mtools("mattrib", "+h +r ::/Secret");
  m_card.Mtools("mattrib", "+s ::/sys.dat");
  // On FAT a volume label is an entry of the root directory, so the raw walk meets it among the
  // files and has to leave it out.
  m_card.Mtools("mlabel", "::MYCARD");
  ASSERT_NO_FATAL_FAILURE(Start());

  FSSTATS record;
  CountingSink sink(&m_stats);
  ASSERT_TRUE(m_stats.CollectStats(kCardPath, "*", true, &record, true, &sink));
  EXPECT_EQ(m_stats.GetStats(), &record);
  EXPECT_EQ(record.dwFileCount, 5u);
  EXPECT_EQ(record.dwFolderCount, 3u);
  EXPECT_EQ(record.qwFileSize, 3u + 5000 + 10 + 65536);
  // Rounded up to 4096 bytes: 3 becomes 4096, 5000 becomes 8192, 10 becomes 4096 and 65536 stays
  // as it is. The empty file owns no cluster and adds nothing.
  EXPECT_EQ(record.qwFileSizeOnDisk, 4096u + 8192 + 4096 + 65536);
  // Folders are counted but add no bytes to either folder total, although they occupy clusters on
  // the card.
  EXPECT_EQ(record.qwFolderSize, 0u);
  EXPECT_EQ(record.qwFolderSizeOnDisk, 0u);
  EXPECT_EQ(record.dwArchiveFiles, 4u);
  EXPECT_EQ(record.dwSystemFiles, 1u);
  EXPECT_EQ(record.dwHiddenFiles, 0u);
  EXPECT_EQ(record.dwReadOnlyFiles, 0u);
  EXPECT_EQ(record.dwArchiveFolders, 0u);
  EXPECT_EQ(record.dwHiddenFolders, 1u);
  EXPECT_EQ(record.dwReadOnlyFolders, 1u);
  EXPECT_EQ(record.dwSystemFolders, 0u);
  // With 512 byte clusters the 5000 byte file needs ten of them, 5120 bytes. With 64 KB clusters
  // each of the four files that are not empty takes exactly one.
  EXPECT_EQ(record.aSlack[0].qwSizeOnDisk, 512u + 5120 + 512 + 65536);
  EXPECT_EQ(record.aSlack[7].qwSizeOnDisk, 4u * 65536);
  EXPECT_EQ(record.qwSlackBytes, record.qwFileSizeOnDisk - record.qwFileSize);
  // One call per counted item: never for the label, "." or "..".
  EXPECT_EQ(sink.counts, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(sink.done, 1);
  EXPECT_TRUE(HasLine(Log(), "note:   3 folders found"));

  // Without subfolders only the root's own entries count; without a reset
  // they add to the record.
  record.qwMountSize = 1;
  ASSERT_TRUE(m_stats.CollectStats(kCardPath, "*", false, &record, false, nullptr));
  // The second run adds a.txt, sys.dat and empty.dat, and the folders Secret and Plain. Secret is
  // hidden and is now counted twice. The byte total doubles except for inner.txt and deep.bin,
  // which lie below the root.
  EXPECT_EQ(record.dwFileCount, 5u + 3);
  EXPECT_EQ(record.dwFolderCount, 3u + 2);
  EXPECT_EQ(record.dwHiddenFolders, 2u);
  EXPECT_EQ(record.qwFileSize, 2u * (3 + 5000 + 10 + 65536) - 10 - 65536);
  EXPECT_EQ(record.qwMountSize, CFSUtil::GetVolumeTotalBytes(kCardPath));
  EXPECT_EQ(sink.done, 1) << "the sink of the earlier call is not kept";

  FSSTATS fresh;
  // The starting folder itself is not counted. Deep is, as an entry of Plain, while deep.bin
  // inside it is not reached without recursion.
  ASSERT_TRUE(m_stats.CollectStats("\\Storage Card\\Plain", "*", false, &fresh, true, nullptr));
  EXPECT_EQ(fresh.dwFolderCount, 1u);
  EXPECT_EQ(fresh.dwFileCount, 0u);
}

TEST_F(FSStatsCardTest, CardThatCannotBeOpenedStillEndsWithItsRecord) {
  Put("one.txt", "x");
  ASSERT_NO_FATAL_FAILURE(Start());
  // Only the raw open of the device fails. Cluster size and mount size are still expected in the
  // record, so they must not depend on that open. The call returns true, writes its dump and
  // reports the end to the sink once.
  platform::TestHooks::FailRequest("DeviceIo::Open", platform::kErrorNotReady);
  FSSTATS record;
  // A leftover count that has to be gone afterwards, which shows that the reset takes place even
  // when the enumeration never starts.
  record.dwFileCount = 7;
  CountingSink sink(&m_stats);
  EXPECT_TRUE(m_stats.CollectStats(kCardPath, "*", true, &record, true, &sink));
  EXPECT_EQ(record.dwFileCount, 0u);
  EXPECT_EQ(record.qwFileSize, 0u);
  EXPECT_EQ(record.dwClusterSize, kClusterSize);
  EXPECT_GT(record.qwMountSize, 0u);
  EXPECT_EQ(TwoDecimals(record.fSlackPct), "0.00");
  EXPECT_EQ(sink.done, 1);
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(HasLine(log, "err!:   Error initializing card Storage Card, aborting..."));
  EXPECT_TRUE(HasLine(log, "note:   0 files found"));
  EXPECT_TRUE(HasLine(log, "dbug: CFSStats::CollectStats()"));
}

class FSStatsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::TestHooks::SetTickCount(1000);
    StartTestLog({"AppLog_LogNotice"});
  }

  // Writes straight into the host folder behind the device's store and creates the missing parent
  // folders, so a test can name a nested path at once.
  void Write(const std::string& relative, const std::string& content) {
    std::filesystem::create_directories(m_device.StorePath(relative).parent_path());
    std::ofstream(m_device.StorePath(relative), std::ios::binary) << content;
  }

  TestDevice m_device;
  CFSStats m_stats;
};

TEST_F(FSStatsStoreTest, FolderOutsideCardsHasNoClusterSizeAndNoCurrentSlack) {
  Write("Docs/a.txt", "1");
  Write("Docs/Sub/b.txt", std::string(1000, 'b'));
  // Uses the device path and the platform layer, because writing the host file gives it no
  // attribute of the device. The hidden count below depends on this call.
  ASSERT_TRUE(platform::FileSystem::SetAttributes("\\Docs\\a.txt", platform::kAttrHidden));
  std::filesystem::create_directories(m_device.StorePath("Empty"));

  ASSERT_TRUE(m_stats.CollectStats("\\Docs", "*", true, nullptr, true, nullptr));
  const FSSTATS& s = *m_stats.GetStats();
  EXPECT_EQ(s.dwFileCount, 2u);
  EXPECT_EQ(s.dwFolderCount, 1u);
  EXPECT_EQ(s.dwHiddenFiles, 1u);
  // Cluster size 0 means that none is known. Size on disk then equals the file size, 1001 bytes,
  // and the current slack is zero. The theoretical sizes are still worked out: 1 and 1000 bytes
  // take 512 and 1024, which leaves 1536 - 1001 = 535 bytes unused.
  EXPECT_EQ(s.dwClusterSize, 0u);
  EXPECT_EQ(s.qwFileSize, 1001u);
  EXPECT_EQ(s.qwFileSizeOnDisk, 1001u);
  EXPECT_EQ(s.qwSlackBytes, 0u);
  EXPECT_EQ(TwoDecimals(s.fSlackPct), "0.00");
  EXPECT_EQ(s.aSlack[0].qwSizeOnDisk, 512u + 1024);
  EXPECT_EQ(s.aSlack[0].qwSlackBytes, 535u);
  EXPECT_EQ(s.aSlack[3].qwSizeOnDisk, 2u * 4096);
  const std::vector<std::string> log = TestLogLines(m_device);
  EXPECT_TRUE(HasLine(log, "note:   Folder '\\Docs' is in RAM, assuming cluster size N/A (0)..."));
  EXPECT_TRUE(HasLine(log, "note:   RAM/unknown file system, enumerating using IEnumFS..."));
  EXPECT_TRUE(HasLine(log, "note:   2 files found"));
  EXPECT_TRUE(HasLine(log, "note:   1 folder found"));
  EXPECT_TRUE(HasLine(log, "note:   Done in 0 milliseconds, average speed = 0.00 milliseconds per file/folder"));

  // The reference s still points at the object's own record, so the checks below read the values
  // of this second run without fetching it again.
  ASSERT_TRUE(m_stats.CollectStats("\\Empty", "*", true, nullptr, true, nullptr));
  EXPECT_EQ(s.dwFileCount, 0u);
  EXPECT_EQ(s.qwFileSize, 0u);
  // With no files the size on disk is zero, and the percentage must come out as 0.00 and not as
  // the result of a division by zero.
  for (const SLACKINFO& slack : s.aSlack) {
    EXPECT_EQ(slack.qwSizeOnDisk, 0u);
    EXPECT_EQ(TwoDecimals(slack.fSlackPct), "0.00");
  }
  const std::vector<std::string> after = TestLogLines(m_device);
  EXPECT_TRUE(HasLine(after, "note:   0 files found"));
  EXPECT_TRUE(HasLine(after, "note:   0 folders found"));
  EXPECT_TRUE(HasLine(after, "note:   Slack size for current cluster size (0 bytes): 0.00% (0.00 KB, 0 bytes wasted)"));
}

TEST(FSStatsRoundingTest, RoundsUpToWholeClusters) {
  // The cases cover an empty file, exact multiples that must not gain a cluster, and one byte more
  // than a multiple: 4097 becomes 8192. Cluster size 0 returns the size unchanged. The last case
  // lies above 32 bits, so a sum cut to 32 bits would show.
  const struct {
    uint64_t size;
    uint32_t cluster;
    uint64_t expected;
  } cases[] = {
      {0, 4096, 0},          {1, 4096, 4096},       {4096, 4096, 4096},           {4097, 4096, 8192},
      {7, 0, 7},             {131072, 65536, 131072}, {0x100000001ull, 512, 0x100000200ull},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CFSStats::RoundUpToCluster(c.size, c.cluster), c.expected) << c.size << " / " << c.cluster;
}

// klemmick-cli slack on a card attached to a fresh device.
TEST(SlackCliTest, JsonStatisticsOfACardFolder) {
  fatimage::TempFolder temp;
  const std::string device = fatimage::Quote(temp.File("dev"));
  const std::string image = temp.File("card.img");
  ASSERT_EQ(RunCli("mkdevice " + device).exitCode, 0);
  // The option -C lets mkfs.fat create the image file itself. The folder Sub has to be made before
  // two.bin can be put into it, and the image is filled before the card is attached.
  ASSERT_EQ(fatimage::Run("mkfs.fat -C " + std::string(kCardOptions) + " " + fatimage::Quote(image) + " " +
                          std::to_string(kCardKilobytes))
                .exitCode,
            0);
  ASSERT_EQ(fatimage::MakeFolder(image, "Sub").exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(image, "one.txt", "x").exitCode, 0);
  ASSERT_EQ(fatimage::PutFile(image, "Sub/two.bin", std::string(5000, 't')).exitCode, 0);
  ASSERT_EQ(RunCli("--device " + device + " card attach " + fatimage::Quote(image) + " --folder 'Storage Card'")
                .exitCode,
            0);

  const CliResult slack = RunCli("--device " + device + " slack '\\Storage Card' --json");
  ASSERT_EQ(slack.exitCode, 0);
  // Parsing without exceptions turns malformed output into a discarded value, so the assertion
  // below can print what the program wrote.
  const nlohmann::json output = nlohmann::json::parse(slack.out, nullptr, false);
  ASSERT_FALSE(output.is_discarded()) << slack.out;
  EXPECT_EQ(output["folder"], "\\Storage Card");
  const nlohmann::json& json = output["stats"];
  EXPECT_EQ(json["dwFileCount"], 2);
  EXPECT_EQ(json["dwFolderCount"], 1);
  EXPECT_EQ(json["qwFileSize"], 5001);
  // One byte takes 4096 and 5000 bytes take 8192, together 12288. Less the 5001 bytes of content,
  // 7287 are slack, and 7287 / 12288 is the 59.30 percent expected below.
  EXPECT_EQ(json["qwFileSizeOnDisk"], 4096 + 8192);
  EXPECT_EQ(json["dwClusterSize"], kClusterSize);
  EXPECT_EQ(json["qwSlackBytes"], 4096 + 8192 - 5001);
  EXPECT_EQ(TwoDecimals(json["fSlackPct"].get<float>()), "59.30");
  EXPECT_GT(json["qwMountSize"].get<uint64_t>(), 0u);
  ASSERT_EQ(json["aSlack"].size(), 8u);
  EXPECT_EQ(json["aSlack"][0]["dwClusterSize"], 512);
  EXPECT_EQ(json["aSlack"][0]["qwSizeOnDisk"], 512 + 5120);
  EXPECT_EQ(json["aSlack"][7]["dwClusterSize"], 65536);
  EXPECT_EQ(json["aSlack"][7]["qwSlackBytes"], 2 * 65536 - 5001);

  const CliResult text = RunCli("--device " + device + " slack '\\Storage Card\\Sub'");
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("Slack:"), std::string::npos) << text.out;
  // A missing folder, a path that names a file and an empty path all have to end with the same
  // exit code 2.
  EXPECT_EQ(RunCli("--device " + device + " slack '\\Storage Card\\Nowhere'").exitCode, 2);
  EXPECT_EQ(RunCli("--device " + device + " slack '\\Storage Card\\one.txt'").exitCode, 2);
  EXPECT_EQ(RunCli("--device " + device + " slack ''").exitCode, 2);
}

}  // namespace
