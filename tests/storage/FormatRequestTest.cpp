// The format request built from a user's options, as the format page and
// the headless front end send it.

#include <gtest/gtest.h>

#include "platform/DeviceIo.h"
#include "storage/Dsk.h"
#include "storage/FormatRequest.h"

namespace {

using platform::kFormatBackupFat;
using platform::kFormatClusterSize;
using platform::kFormatDisk;
using platform::kFormatQuick;
using platform::kFormatRootEntries;
using platform::kFormatVolumeSize;

TEST(FormatRequestTest, FlagsFollowTheOptions) {
  // Starts from the default options and changes some of them, so a case below names just what sets
  // it apart.
  const auto with = [](auto change) {
    FORMATOPTIONS options;
    change(options);
    return options;
  };
  const struct {
    const char* name;
    FORMATOPTIONS options;
    // Filled in the order format, flags, sectors per cluster, root entries, volume size.
    FORMATREQUEST expected;
  } cases[] = {
      {"defaults", {}, {CDsk::kFormatFAT32, kFormatClusterSize | kFormatQuick, 0, 0, 0}},
      {"FAT12, 4 sectors per cluster",
       with([](FORMATOPTIONS& o) { o.dwFATType = 12; o.dwSectorsPerCluster = 4; }),
       {CDsk::kFormatFAT12, kFormatClusterSize | kFormatQuick, 4, 0, 0}},
      {"full format with a backup FAT",
       with([](FORMATOPTIONS& o) { o.dwFATType = 16; o.bQuick = false; o.bBackupFAT = true; }),
       {CDsk::kFormatFAT16, kFormatClusterSize | kFormatBackupFat, 0, 0, 0}},
      {"whole disk", with([](FORMATOPTIONS& o) { o.bWholeDisk = true; }),
       {CDsk::kFormatFAT32, kFormatClusterSize | kFormatQuick | kFormatDisk, 0, 0, 0}},
      {"root entries and volume size",
       with([](FORMATOPTIONS& o) { o.dwFATType = 16; o.rootEntries = 256; o.volumeSize = 12345; }),
       {CDsk::kFormatFAT16, kFormatClusterSize | kFormatQuick | kFormatRootEntries | kFormatVolumeSize, 0, 256,
        12345}},
      // A field that was ticked but left at 0 is still sent, for the driver to refuse.
      {"root entries of 0", with([](FORMATOPTIONS& o) { o.rootEntries = 0; }),
       {CDsk::kFormatFAT32, kFormatClusterSize | kFormatQuick | kFormatRootEntries, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // kFormatClusterSize is expected in all cases, even where the sectors per cluster are 0. Quick
    // formatting is on by default, so the full format is the one case without kFormatQuick. Root
    // entries and volume size get their flag from being set at all and not from their value.
    const FORMATREQUEST r = CFormatRequest::Build(c.options);
    EXPECT_EQ(r.dwFormat, c.expected.dwFormat);
    EXPECT_EQ(r.dwParam, c.expected.dwParam);
    EXPECT_EQ(r.dwsecClus, c.expected.dwsecClus);
    EXPECT_EQ(r.dwRootEntries, c.expected.dwRootEntries);
    EXPECT_EQ(r.dwVolumeSize, c.expected.dwVolumeSize);
  }

  const platform::FormatVolumeRequest sent = CFormatRequest::DriverRequest(
      with([](FORMATOPTIONS& o) { o.dwSectorsPerCluster = 8; o.volumeSize = 4096; }), 512);
  // The driver takes the format and the option flags together in one field.
  EXPECT_EQ(sent.dwFlags, CDsk::kFormatFAT32 | kFormatClusterSize | kFormatQuick | kFormatVolumeSize);
  // The cluster size is converted to bytes with the sector size passed as second argument, 8 * 512
  // = 4096. The volume size stays in sectors, so the same number there means something else.
  EXPECT_EQ(sent.dwClusterBytes, 8u * 512);
  EXPECT_EQ(sent.dwVolumeSectors, 4096u);
  EXPECT_EQ(sent.dwRootEntries, 0u);
}

}  // namespace
