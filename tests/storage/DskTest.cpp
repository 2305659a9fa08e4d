/*
 * Tests how storage cards are found and described, how their identifier replies are decoded and
 * how raw sectors are written and read. The fixture tests describe cards as FAT images, let Open()
 * write that description and reopen the device, and then compare the results of CDsk with the
 * lines it logs. Failures are injected before a call, under a name that contains the request code.
 * CDsk keeps its card table and driver handle between calls, so the fixture releases them after
 * each test. The decoding and card type tests work on plain values and need no device.
 */
#include "storage/Dsk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/Cfg.h"
#include "platform/ErrorCodes.h"
#include "platform/TestHooks.h"
#include "tests/storage/CardTestDevice.h"

namespace {

// 8 << 20 is 8388608 bytes, or 16384 sectors of 512. With one sector per cluster this card and the
// one of twice the size both stay within the 4085 to 65524 clusters that make a volume FAT16.
constexpr uint64_t kCardBytes = 8ull << 20;
constexpr uint32_t kSector = 512;

class DskTest : public ::testing::Test {
 protected:
  // Runs while m_cards still exists, so the table is released before the temporary device goes
  // away.
  void TearDown() override { CDsk::ReleaseMemory(); }

  // One FAT16 card as DSK1: and another as SDM0:.
  void TwoCards() {
    m_cards.AddCard(m_cards.MakeCard("a.img", kCardBytes, "-F 16 -s 1"), "Storage Card", "DSK1:", "SN0001");
    m_cards.AddCard(m_cards.MakeCard("b.img", 2 * kCardBytes, "-F 16 -s 1"), "Storage Card2", "SDM0:", "AB12");
    // AddCard only appends to the description text; the cards exist for CDsk from this call on.
    m_cards.Open();
  }

  CardTestDevice m_cards;
};

TEST_F(DskTest, NoDeviceAnswers) {
  m_cards.Open();
  // Finding no card is a success with a count of 0, not a failure.
  EXPECT_TRUE(CDsk::Initialize());
  EXPECT_EQ(CDsk::GetCardCount(), 0);
  EXPECT_TRUE(m_cards.Logged("note: 0 storage cards found"));
  EXPECT_EQ(CDsk::GetCardDI(0), nullptr);
}

TEST_F(DskTest, DiscoversDevicesInProbeOrderWithTheirGeometry) {
  TwoCards();
  ASSERT_TRUE(CDsk::Initialize());
  ASSERT_EQ(CDsk::GetCardCount(), 2);
  EXPECT_TRUE(m_cards.Logged("note: 2 storage cards found"));

  // Points into the card table, so it is used only up to the Refresh below, which rebuilds that
  // table.
  const DSKINFO* pDI = CDsk::GetCardDI(0);
  EXPECT_EQ(pDI->strDevice, "DSK1:");
  EXPECT_EQ(pDI->nVolumeIndex, -1);
  EXPECT_EQ(pDI->dwBytesPerSector, kSector);
  EXPECT_EQ(pDI->dwTotalSectors, kCardBytes / kSector);
  EXPECT_EQ(pDI->qwSize, kCardBytes);
  EXPECT_EQ(pDI->strSize, "8.00 MB");
  EXPECT_EQ(pDI->strSizeLine, "Size: 8.00 MB");
  EXPECT_EQ(pDI->strSerialNumber, "SN0001");
  EXPECT_EQ(pDI->strManufacturerID, "MAKER1");
  EXPECT_EQ(pDI->strCardTypeLine, "Card type: N/A");
  EXPECT_EQ(pDI->strReadOnlyLine, "Read-only media: No");
  // The expected text follows bit 0 of the flags, so the test checks that the two agree without
  // fixing whether the image has an MBR.
  EXPECT_EQ(pDI->strHasMBRLine, (pDI->dwDiskFlags & 1) ? "Device has MBR: Yes" : "Device has MBR: No");
  EXPECT_TRUE(m_cards.Logged("note: Raw flash card found: \"DSK1:\", 8.00 MB"));
  EXPECT_EQ(CDsk::GetCardDI(1)->strDevice, "SDM0:");
  EXPECT_EQ(CDsk::GetDriverHandle(), 0u);  // every probe and request handle was closed

  // The table is rebuilt, not extended.
  EXPECT_TRUE(CDsk::Refresh());
  EXPECT_EQ(CDsk::GetCardCount(), 2);
  // An index of -1 gives null silently, while 2, one past the last card, gives null and a warning.
  // The check that the warning is absent therefore has to come before the call with 2.
  EXPECT_EQ(CDsk::GetCardDI(-1), nullptr);
  EXPECT_FALSE(m_cards.Logged("warn: GetCardDI::GetCardDI() Invalid card index, aborting!"));
  EXPECT_EQ(CDsk::GetCardDI(2), nullptr);
  EXPECT_TRUE(m_cards.Logged("warn: GetCardDI::GetCardDI() Invalid card index, aborting!"));
}

TEST_F(DskTest, GeometryFallsBackToTheSecondRequest) {
  TwoCards();
  // IOCTL_DISK_GETINFO fails for the first device only: it is still listed.
  platform::TestHooks::FailRequest("DeviceIo::0x71c00", platform::kErrorNotSupported);
  ASSERT_TRUE(CDsk::Initialize());
  EXPECT_EQ(CDsk::GetCardCount(), 2);
  // This line is the evidence that the second request was tried after the first had failed.
  EXPECT_TRUE(m_cards.Logged("note: Initiating DISK_IOCTL_GETINFO..."));

  // Both requests fail for the first device: it is left out.
  platform::TestHooks::FailRequest("DeviceIo::0x71c00", platform::kErrorNotSupported);
  // Each FailRequest is used up by one request, so both failures hit the first device and the
  // second still answers. SDM0: then moves up to index 0.
  platform::TestHooks::FailRequest("DeviceIo::0x1", platform::kErrorNotSupported);
  ASSERT_TRUE(CDsk::Refresh());
  ASSERT_EQ(CDsk::GetCardCount(), 1);
  EXPECT_EQ(CDsk::GetCardDI(0)->strDevice, "SDM0:");
  const std::vector<std::string> lines = m_cards.LogLines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    // rfind with position 0 tests for a prefix; the handle value that follows is not fixed.
    return line.rfind("warn: DISK_IOCTL_GETINFO failed, hDev: 0x", 0) == 0;
  }));
}

TEST_F(DskTest, StorageIdentifierFailuresAndCrashGuard) {
  TwoCards();
  // Fails for the first card only: it stays in the list with N/A for both texts, while the second
  // card still delivers its serial number.
  platform::TestHooks::FailRequest("DeviceIo::0x71c24", platform::kErrorGenFailure);
  ASSERT_TRUE(CDsk::Initialize());
  ASSERT_EQ(CDsk::GetCardCount(), 2);
  EXPECT_EQ(CDsk::GetCardDI(0)->strSerialNumber, "N/A");
  EXPECT_EQ(CDsk::GetCardDI(0)->strManufacturerID, "N/A");
  EXPECT_EQ(CDsk::GetCardDI(1)->strSerialNumber, "AB12");
  // Starts at 1 so that a read that leaves the variable alone does not pass the check for 0.
  uint32_t guard = 1;
  ReadGlobalDWORD(&guard, "GetStorageIDIOCTLFailed", 7);
  EXPECT_EQ(guard, 0u);  // the request returned, so the guard is lifted

  // Turned off: nobody asks the driver.
  const auto requests = [this] {
    // The log grows throughout the test and already holds such lines from Initialize. Comparing
    // the count before and after Refresh shows that no new request was made, which a search for
    // the line could not.
    const std::vector<std::string> lines = m_cards.LogLines();
    return std::count(lines.begin(), lines.end(), "note: Attempting IOCTL_DISK_GET_STORAGEID...");
  };
  const auto before = requests();
  // Changes the global configuration; CardTestDevice::Open() puts rawDevice back to its defaults
  // for the next test that opens a device.
  g_Cfg.rawDevice.dwDisableGetStorageIDIOCTL = 1;
  ASSERT_TRUE(CDsk::Refresh());
  EXPECT_EQ(requests(), before);
  EXPECT_EQ(CDsk::GetCardDI(1)->strSerialNumber, "N/A");
  EXPECT_TRUE(m_cards.Logged("warn:   DisableGetStorageIDIOCTL is ON, assuming N/A..."));
}

// A storage identifier reply as a driver fills it.
std::vector<uint8_t> Reply(uint32_t flags, uint32_t manufacturerOffset, uint32_t serialOffset,
                           const std::vector<std::pair<uint32_t, std::string>>& texts) {
  // Starts as zeros, so each text is followed by a terminator unless another text comes directly
  // after it. Offsets count from the start of the reply, and the texts must fit into it, as they
  // are copied without a check.
  std::vector<uint8_t> reply(CDsk::kStorageIdReplySize, 0);
  const uint32_t header[] = {64, flags, manufacturerOffset, serialOffset};
  std::memcpy(reply.data(), header, sizeof header);
  for (const auto& [offset, text] : texts) std::memcpy(reply.data() + offset, text.data(), text.size());
  return reply;
}

TEST(StorageIdTextsTest, DecodesSwappedBytesAndRespectsFlags) {
  struct Case {
    const char* what;
    std::vector<uint8_t> reply;
    const char* manufacturer;
    const char* serial;
  };
  // The two characters of each pair are stored swapped: "AMEK1R" reads as MA, KE, R1. In "1234567"
  // the pairs give 21, 43, 65 and the single 7 is dropped. An offset of 0 means no text, flag 0x1
  // invalidates the manufacturer and 0x2 the serial number.
  const Case cases[] = {
      {"both", Reply(0, 16, 24, {{16, "AMEK1R"}, {24, "NS0010"}}), "MAKER1", "SN0001"},
      {"odd serial loses its last character", Reply(0, 0, 16, {{16, "1234567"}}), "N/A", "214365"},
      {"manufacturer flagged invalid", Reply(0x1, 16, 24, {{16, "AMEK1R"}, {24, "NS0010"}}), "N/A", "SN0001"},
      {"serial flagged invalid", Reply(0x2, 16, 24, {{16, "AMEK1R"}, {24, "NS0010"}}), "MAKER1", "N/A"},
      // Without a terminator between them, the identifier ends at the serial number.
      {"cut at the serial number", Reply(0, 16, 20, {{16, "AMEKNS0010"}}), "MAKE", "SN0001"},
      {"offsets outside the reply", Reply(0, 5000, 1040, {}), "N/A", "N/A"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that a text from the case before cannot satisfy the check.
    DSKINFO di;
    CDsk::ReadStorageIdTexts(c.reply.data(), &di);
    EXPECT_EQ(di.strManufacturerID, c.manufacturer) << c.what;
    EXPECT_EQ(di.strSerialNumber, c.serial) << c.what;
  }
  // A text that runs to the end of the reply is read up to there only.
  std::vector<uint8_t> full(CDsk::kStorageIdReplySize, 'x');
  // The serial number begins four bytes before the end and no terminator follows, so only the size
  // of the reply can stop the read. Swapping equal characters leaves "xxxx".
  const uint32_t header[] = {CDsk::kStorageIdReplySize, 0x1, 0, CDsk::kStorageIdReplySize - 4};
  std::memcpy(full.data(), header, sizeof header);
  DSKINFO di;
  CDsk::ReadStorageIdTexts(full.data(), &di);
  EXPECT_EQ(di.strSerialNumber, "xxxx");
}

TEST_F(DskTest, BindFailuresByErrorCode) {
  m_cards.Open();
  // A device that does not exist is logged as a warning, any access error as an error. Both return
  // 0, and only GetLastBindError() tells them apart.
  EXPECT_EQ(CDsk::BindDriver("DSK9:"), 0u);
  EXPECT_EQ(CDsk::GetLastBindError(), platform::kErrorDevNotExist);
  EXPECT_TRUE(m_cards.Logged("warn: Bind to DSK9: failed"));
  // No card is attached in this test, so the injected failure is what makes this bind report
  // denied access instead of a missing device.
  platform::TestHooks::FailRequest("DeviceIo::Open", platform::kErrorAccessDenied);
  EXPECT_EQ(CDsk::BindDriver("DSK1:"), 0u);
  EXPECT_EQ(CDsk::GetLastBindError(), platform::kErrorAccessDenied);
  EXPECT_TRUE(m_cards.Logged("err!: Bind to DSK1: failed"));
}

TEST_F(DskTest, SectorWritesAndReadsRoundTrip) {
  TwoCards();
  const platform::DeviceHandle handle = CDsk::BindDriver("DSK1:");
  ASSERT_NE(handle, 0u);
  const uint32_t kFirst = 100;
  const uint32_t kCount = 3;
  platform::TestHooks::SetTickCount(5000);  // a write within one tick still reports 1 ms
  // With the clock held still the measured time is 0, but 0 is also the result of a failed write,
  // as checked further down. A successful write therefore reports at least 1.
  EXPECT_EQ(CDsk::WritePattern(handle, kFirst, kCount, kSector, 0xA5C3E1F0, nullptr), 1u);
  platform::TestHooks::SetTickCount(std::nullopt);
  // Three sectors of 512 bytes are 384 words of four bytes, and every one of them must hold the
  // pattern.
  std::vector<uint32_t> words(kCount * kSector / 4, 0);
  ASSERT_TRUE(CDsk::ReadSectors(handle, kFirst, kCount, kSector, words.data()));
  EXPECT_EQ(std::count(words.begin(), words.end(), 0xA5C3E1F0u), 384);

  std::vector<uint8_t> source(kSector);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i);
  // When a source buffer is given it is written in place of the pattern, here 0. The bytes run
  // from 0 to 255 twice, so a shifted or swapped transfer would show.
  EXPECT_GT(CDsk::WritePattern(handle, kFirst, 1, kSector, 0, source.data()), 0u);
  std::vector<uint8_t> back(kSector);
  ASSERT_TRUE(CDsk::ReadSectors(handle, kFirst, 1, kSector, back.data()));
  EXPECT_EQ(back, source);

  platform::TestHooks::FailRequest("DeviceIo::0x3", platform::kErrorWriteFault);
  EXPECT_EQ(CDsk::WritePattern(handle, kFirst, 1, kSector, 0, nullptr), 0u);
  EXPECT_TRUE(m_cards.Logged("err!:   DISK_IOCTL_WRITE failed writting to sectors 100 through 100. "
                             "SG_REQ.sr_status=0..."));
  // Sector 16384 is the first one past the end, as the last is 16383. In the call after that,
  // 0x00800000 sectors times 512 make 2^32 bytes, which would become 0 in 32 bits.
  const uint32_t beyond = kCardBytes / kSector;
  EXPECT_FALSE(CDsk::ReadSectors(handle, beyond, 1, kSector, back.data()));
  // A transfer too large for the request's length is refused, not wrapped.
  EXPECT_FALSE(CDsk::ReadSectors(handle, 0, 0x00800000, kSector, back.data()));
  // Makes the buffer for the pattern fail: one sector needs 512 bytes, the number in the expected
  // log line.
  platform::TestHooks::FailAllocation(1);
  EXPECT_EQ(CDsk::WritePattern(handle, kFirst, 1, kSector, 0, nullptr), 0u);
  EXPECT_TRUE(m_cards.Logged("err!:   LocalAlloc failed to allocate 512 bytes..."));
  EXPECT_TRUE(CDsk::UnbindDriver(handle));
  EXPECT_EQ(CDsk::GetDriverHandle(), 0u);
}

TEST(CardTypeTextTest, KnownCodesAndTheRest) {
  // 0 and 7 are the neighbours of the known range 1 to 6 and both give N/A.
  const std::pair<uint32_t, const char*> cases[] = {{0, "N/A"},           {1, "Compact Flash"}, {2, "Secure Digital"},
                                                    {3, "Multi-media Card"}, {4, "Microdrive"}, {5, "File store"},
                                                    {6, "PCMCIA drive"},  {7, "N/A"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(CDsk::GetCardTypeText(code), text) << code;
}

}  // namespace
