/*
 * Checks card formatting at three levels: direct calls into CDsk, the command line front end run
 * as a separate process, and the rows of the format report. The fixture tests attach a card image
 * to a test device, format it through CDsk, then compare log lines, the tables read back through
 * CFSUtil, and what fsck finds in the image. The command tests build their own device folder and
 * judge by exit codes, printed text and the resulting image. Retry paths are reached by making
 * named device requests fail through TestHooks, so those hooks must be armed before the format
 * call they are meant to affect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"
#include "storage/FormatReport.h"
#include "tests/storage/CardTestDevice.h"

namespace {

// 16 MB is 32768 sectors of 512 bytes; the cluster limits met in the tests below follow from that
// number.
constexpr uint64_t kCardBytes = 16ull << 20;
constexpr const char* kFolder = "Storage Card";
constexpr const char* kVolume = "\\Storage Card\\VOL:";
constexpr const char* kFormatRequest = "DeviceIo::0x70220";

// A fatal assertion in SetUp skips the test body, but TearDown still runs. TearDown releases
// CFSUtil before CDsk, the reverse of the order in which they were initialized.
class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_image = m_cards.MakeCard("card.img", kCardBytes, "-F 16 -s 2 -f 2");
    // The file serves as a marker: it must be gone after a successful format and still readable
    // after a refused one.
    ASSERT_EQ(fatimage::PutFile(m_image, "old.txt", "old content").exitCode, 0);
    m_cards.AddCard(m_image, kFolder, "DSK1:");
    m_cards.Open();
    ASSERT_TRUE(CDsk::Initialize());
    ASSERT_TRUE(CFSUtil::Initialize());
  }
  void TearDown() override {
    CFSUtil::Finalize();
    CDsk::ReleaseMemory();
  }

  // Needed after a format before volume values are compared; CDsk goes first, as in SetUp.
  void RefreshTables() {
    CDsk::Refresh();
    CFSUtil::Refresh();
  }

  CardTestDevice m_cards;
  std::string m_image;
};

TEST_F(FormatTest, FormatsWithTheRequestedLayoutAndPassesFsck) {
  // No option bit is set here for the volume size, so the 12345 passed as the last argument must
  // have no effect. The logged parameter list must likewise name just the three options chosen.
  const uint32_t dwParam = platform::kFormatQuick | platform::kFormatClusterSize | platform::kFormatRootEntries;
  ASSERT_TRUE(CDsk::FormatVolume(kVolume, CDsk::kFormatFAT16, dwParam, 8, 512, 256, 12345));
  EXPECT_TRUE(m_cards.Logged(
      "note:     Parameters: FAT16, FMTVOL_QUICK, FMTVOL_CLUSTER_SIZE (8 sectors/cluster), "
      "FMTVOL_ROOT_ENTRIES (256 entries)"));
  EXPECT_TRUE(m_cards.Logged("note:   Volume '\\Storage Card\\VOL:' formatted successfully"));
  EXPECT_EQ(CDsk::GetDriverHandle(), 0u);

  const fatimage::CommandResult fsck = fatimage::Check(m_image);
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  EXPECT_FALSE(fatimage::ReadFile(m_image, "old.txt").has_value());

  RefreshTables();
  const FATINFO* pFI = CFSUtil::FindVolumeByFolder(kFolder);
  ASSERT_NE(pFI, nullptr);
  // 8 sectors of 512 bytes make 4096. The card was made with 2 sectors per cluster, or 1024 bytes,
  // so a value left over from before the format would not match.
  EXPECT_EQ(pFI->dwClusterSize, 4096u);
  EXPECT_EQ(pFI->dwRootEntries, 256u);
  EXPECT_EQ(pFI->dwNumFATs, 1u);  // no backup FAT was asked for
  // The volume size word stays 0 without its option: the volume fills the card.
  EXPECT_EQ(pFI->dwTotalSectors, kCardBytes / 512);
  EXPECT_EQ(pFI->nRawIndex, 0);
}

// The number of injected failures decides how far the format gets. One invalid parameter error
// uses up the first request, and the extended attempt succeeds as request 2; two failures push it
// to the standard attempt, request 3; three exhaust all attempts. Access denied fails just once,
// so a wrongly made retry would succeed and be noticed.
TEST_F(FormatTest, RetriesOnlyAfterTheRefusalsThatAllowIt) {
  struct Case {
    uint32_t error;
    int failures;
    bool expected;
    const char* lastLine;
    int requests;  // format requests sent
  };
  const Case cases[] = {
      {platform::kErrorInvalidParameter, 1, true,
       "note:   Volume '\\Storage Card\\VOL:' formatted successfully using extended generic parameters", 2},
      {platform::kErrorInvalidFunction, 2, true,
       "note:   Volume '\\Storage Card\\VOL:' formatted successfully using standard generic parameters", 3},
      {platform::kErrorGenFailure, 3, false, "err!:   Failed to format volume '\\Storage Card\\VOL:'", 3},
      {platform::kErrorAccessDenied, 1, false, "", 1},
  };
  for (const Case& c : cases) {
    m_cards.Open();
    platform::TestHooks::FailRequest(kFormatRequest, c.error, c.failures);
    const uint32_t dwParam = platform::kFormatQuick | platform::kFormatClusterSize;
    EXPECT_EQ(CDsk::FormatVolume(kVolume, CDsk::kFormatFAT16, dwParam, 4, 512, 0, 0), c.expected) << c.error;
    platform::TestHooks::Reset();
    const std::vector<std::string> lines = m_cards.LogLines();
    const auto count = [&](const std::string& line) { return std::count(lines.begin(), lines.end(), line); };
    // Requests are counted from the log: the first attempt plus one for each retry note. This
    // relies on the log holding only the current case's lines, since the third case logs the
    // failure message that the fourth requires to be absent.
    EXPECT_EQ(count("note:   Trying to format with extended generic parameters...") +
                  count("note:   Last attempt, trying to format with standard generic parameters...") + 1,
              c.requests)
        << c.error;
    if (*c.lastLine) {
      EXPECT_EQ(count(c.lastLine), 1) << c.error;
    } else {
      EXPECT_EQ(count("err!:   Failed to format volume '\\Storage Card\\VOL:'"), 0);
    }
    // The driver handle must be released after failure as well as success.
    EXPECT_EQ(CDsk::GetDriverHandle(), 0u);
  }
  EXPECT_EQ(fatimage::Check(m_image).exitCode, 0);
}

TEST_F(FormatTest, RefusesBadTypesAndUnknownVolumes) {
  EXPECT_FALSE(CDsk::FormatVolume(kVolume, 0x200, 0, 0, 512, 0, 0));
  EXPECT_TRUE(m_cards.Logged("warn:   Invalid dwFormat parameter (0x200), aborting..."));
  EXPECT_FALSE(CDsk::FormatVolume("\\Nowhere\\VOL:", CDsk::kFormatFAT16, 0, 0, 512, 0, 0));
  EXPECT_TRUE(m_cards.Logged("err!:   Unable to bind to '\\Nowhere\\VOL:', aborting..."));
  EXPECT_FALSE(CDsk::FormatMedia("DSK7:"));
  EXPECT_TRUE(m_cards.Logged("err!:   Unable to bind to 'DSK7:', aborting..."));
  // A layout the card cannot hold (FAT32 needs more clusters than 16 MB
  // give) is refused as such, not tried again with the driver's own
  // choice of every parameter.
  EXPECT_FALSE(CDsk::FormatVolume(kVolume, CDsk::kFormatFAT32, platform::kFormatClusterSize, 1, 512, 0, 0));
  // One-sector clusters give at most 32768 clusters on this card, while FAT32 needs at least
  // 65525. The error code must survive the call so that the caller can tell this refusal from the
  // others.
  EXPECT_EQ(platform::LastErrorCode(), platform::kErrorNotSupported);
  EXPECT_FALSE(m_cards.Logged("note:   Trying to format with extended generic parameters..."));
  // Nothing was written to the card.
  EXPECT_EQ(fatimage::ReadFile(m_image, "old.txt").value_or(""), "old content");
}

TEST_F(FormatTest, LowLevelFormatTriesTheAlternativeRequest) {
  // Request 0x6 is tried first. With it refused, success can come only through the alternative,
  // 0x79c14.
  platform::TestHooks::FailRequest("DeviceIo::0x6", platform::kErrorNotSupported);
  EXPECT_TRUE(CDsk::FormatMedia("DSK1:"));
  EXPECT_TRUE(m_cards.Logged("note:   Trying alternative low-level API..."));
  EXPECT_TRUE(m_cards.Logged("note:   Volume 'DSK1:' low-level formatted successfully"));

  // The failure is armed again for the second call, this time together with the alternative, so
  // neither route is left.
  platform::TestHooks::FailRequest("DeviceIo::0x6", platform::kErrorNotSupported);
  platform::TestHooks::FailRequest("DeviceIo::0x79c14", platform::kErrorNotSupported);
  EXPECT_FALSE(CDsk::FormatMedia("DSK1:"));
  EXPECT_TRUE(m_cards.Logged("err!:   Failed to low-level format volume 'DSK1:'"));
  EXPECT_EQ(CDsk::GetDriverHandle(), 0u);

  // The logical format that follows makes the erased card usable again.
  ASSERT_TRUE(CDsk::FormatVolume(kVolume, CDsk::kFormatFAT16, platform::kFormatClusterSize, 1, 512, 0, 0));
  // One-sector clusters are fine for FAT16 here: just under 32768 of them lies between its limits
  // of 4085 and 65524.
  EXPECT_EQ(fatimage::Check(m_image).exitCode, 0);
}

// The headless front end on a device folder of its own: "volumes" lists
// the card, "format" formats it and prints the report rows.
// A device folder of its own with one card made by mkfs.fat, attached as
// "Storage Card"; cli is the front end on that device.
struct CliCard {
  // The device folder must exist before the card is attached to it. Fatal assertions cannot be
  // used in a constructor, so a failed step is recorded and the test body goes on.
  CliCard(uint64_t bytes, const std::string& mkfsOptions) {
    EXPECT_EQ(fatimage::Run(fatimage::Quote(KLEMMICK_CLI) + " mkdevice " + fatimage::Quote(device)).exitCode, 0);
    EXPECT_EQ(fatimage::MakeImage(image, bytes, mkfsOptions).exitCode, 0);
    EXPECT_EQ(fatimage::Run(cli + "card attach " + fatimage::Quote(image) + " --folder 'Storage Card'").exitCode, 0);
  }
  // Members are initialized in declaration order, and the strings below are built from this folder
  // and from each other, so it must stay first and cli last.
  fatimage::TempFolder temp;
  const std::string device = temp.File("device");
  const std::string image = temp.File("card.img");
  const std::string cli = fatimage::Quote(KLEMMICK_CLI) + " --device " + fatimage::Quote(device) + " ";
};

// 40 MB is 81920 sectors. Even after two FATs of about 640 sectors each, over 80000 one-sector
// clusters remain, above the 65525 FAT32 needs.
TEST(FormatCommandTest, FormatsACardThatPassesFsck) {
  // Large enough for FAT32 with one sector per cluster.
  const CliCard card(40ull << 20, "-F 16 -s 4");
  const std::string& cli = card.cli;
  const std::string& image = card.image;

  const fatimage::CommandResult volumes = fatimage::Run(cli + "volumes --json");
  ASSERT_EQ(volumes.exitCode, 0) << volumes.output;
  EXPECT_NE(volumes.output.find("\"strFATType\": \"FAT16\""), std::string::npos) << volumes.output;
  EXPECT_NE(volumes.output.find("\"nRawIndex\": 0"), std::string::npos);

  const fatimage::CommandResult format =
      fatimage::Run(cli + "format 'Storage Card' --fat 32 --cluster 1 --backup-fat 1 --full");
  ASSERT_EQ(format.exitCode, 0) << format.output;
  EXPECT_NE(format.output.find("Logical format successfull: Yes"), std::string::npos) << format.output;
  EXPECT_NE(format.output.find("File system after format: FAT32"), std::string::npos) << format.output;
  const fatimage::CommandResult fsck = fatimage::Check(image);
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;

  // An unknown volume has its own exit code, 2. A cluster of 3 sectors is not a power of two, and
  // there any nonzero code will do.
  EXPECT_EQ(fatimage::Run(cli + "format 'No Such Card'").exitCode, 2);
  EXPECT_NE(fatimage::Run(cli + "format 'Storage Card' --cluster 3").exitCode, 0);
}

TEST(FormatReportTest, RowsBeforeAndAfter) {
  FORMATSNAPSHOT before;
  // 3407872 / 1048576 is 3.25, which checks that fractions of a megabyte are kept.
  before.qwTotalBytes = 3407872;
  before.nFATType = 16;
  before.nClusterSize = 2048;
  FORMATSNAPSHOT after;
  after.qwTotalBytes = 16ull << 20;
  after.nFATType = 32;
  after.nClusterSize = 512;

  using Rows = std::vector<std::pair<std::string, std::string>>;
  // Turning rows into string pairs lets one comparison check text, order and row count together.
  // Labels are matched letter for letter, and the command test above searches for two of them as
  // well.
  const auto rows = [](const std::vector<CFormatReport::Row>& built) {
    Rows pairs;
    for (const CFormatReport::Row& row : built) pairs.emplace_back(row.strLabel, row.strValue);
    return pairs;
  };
  EXPECT_EQ(rows(CFormatReport::BuildRows("Storage Card", true, false, true, before, after)),
            (Rows{{"Volume name", "Storage Card"},
                  {"Physical format successfull", "No"},
                  {"Logical format successfull", "Yes"},
                  {"Usable size before format", "3.25 MB"},
                  {"Usable size after format", "16.00 MB"},
                  {"File system before format", "FAT16"},
                  {"File system after format", "FAT32"},
                  {"Cluster size before format", "2.00 KB"},
                  {"Cluster size after format", "0.50 KB"}}));
  // A failed format: no physical row, and the size after is unknown.
  EXPECT_EQ(rows(CFormatReport::BuildRows("Storage Card", false, false, false, FORMATSNAPSHOT(), after)),
            (Rows{{"Volume name", "Storage Card"},
                  {"Logical format successfull", "No"},
                  {"Usable size before format", "N/A"},
                  {"Usable size after format", "N/A"},
                  {"File system before format", "N/A"},
                  {"File system after format", "N/A"},
                  {"Cluster size before format", "N/A"},
                  {"Cluster size after format", "N/A"}}));
}

}  // namespace

// What fsck.fat reads of a card: "2 FATs, 12 bit entries".
std::string FsckLayout(const std::string& image) {
  // The -n option keeps fsck from changing the image, so the check can be repeated between
  // formats; -v makes it print the layout.
  const fatimage::CommandResult fsck = fatimage::Run("fsck.fat -n -v " + fatimage::Quote(image));
  EXPECT_EQ(fsck.exitCode, 0) << fsck.output;
  const size_t at = fsck.output.find(" FATs, ");
  // The match starts at the space after the FAT count, so at - 1 picks up its single digit. The
  // cut ends before " entries", giving "2 FATs, 12 bit". Without a match the result is empty and
  // the caller's comparison fails.
  return at == std::string::npos ? "" : fsck.output.substr(at - 1, fsck.output.find(" entries", at) - at + 1);
}

// The layouts mkfs.fat makes on a 32 MB card, FAT12 among them, and the
// number of FATs a plain format keeps: options left out keep the volume's
// layout, --backup-fat 0 or 1 asks for one or two.
TEST(FormatCommandTest, KeepsTheFatCountAndMakesEveryTypeMkfsMakes) {
  const CliCard card(32ull << 20, "-F 16 -f 2");
  const std::string& cli = card.cli;
  const std::string& image = card.image;
  struct Step {
    const char* pszOptions;
    const char* pszLayout;
  };
  // Order matters, because each step starts from the layout the previous one left. The second step
  // drops to one FAT, and the next two must keep it, even across the change to FAT12. The last
  // step repeats this with two FATs.
  const Step steps[] = {
      {"", "2 FATs, 16 bit"},          {"--backup-fat 0", "1 FATs, 16 bit"}, {"", "1 FATs, 16 bit"},
      {"--fat 12", "1 FATs, 12 bit"},  {"--backup-fat 1", "2 FATs, 12 bit"}, {"--fat 12", "2 FATs, 12 bit"},
  };
  for (const Step& step : steps) {
    const fatimage::CommandResult format = fatimage::Run(cli + "format 'Storage Card' " + step.pszOptions);
    // Fatal, since later steps depend on this format having worked.
    ASSERT_EQ(format.exitCode, 0) << step.pszOptions << ": " << format.output;
    EXPECT_EQ(FsckLayout(image), step.pszLayout) << step.pszOptions;
  }
  // The option counts backup copies, not FATs in total, so 1 already means two FATs and 2 is
  // refused.
  EXPECT_NE(fatimage::Run(cli + "format 'Storage Card' --backup-fat 2").exitCode, 0);
}
