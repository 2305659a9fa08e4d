#pragma once

#include <cstdint>
#include <string>

// User-visible texts by number, from the program's string table.
// An unknown number gives the empty text.
std::string LoadStringText(uint32_t id);

// Numbers of the texts the engines use.
enum StringId : uint32_t {
  kStrNotAvailable = 31,   // "N/A"
  kStrProductName = 32820,
  kStrMyDevice = 32826,
  // Unit texts of sizes shown as text.
  kStrSizeGigabytes = 33900,  // ".%02d GB"
  kStrSizeMegabytes = 33901,  // ".%02d MB"
  kStrSizeKilobytes = 33902,  // ".%02d KB"
  kStrSizeBytes = 33903,      // " bytes"
  kStrSizeByte = 33904,       // " byte"
  // Raw devices, volumes and formatting.
  kStrYes = 34000,
  kStrNo = 34001,
  kStrCardTypeLine = 34002,        // "Card type: %s"
  kStrManufacturerLine = 34003,    // "Manufacturer: %s"
  kStrDetailsLine = 34004,         // "Details: %s"
  kStrBytesPerSectorLine = 34005,  // "Bytes per sector: %d"
  kStrCylindersLine = 34006,       // "Cylinders: %d"
  kStrHeadsLine = 34007,           // "Heads: %d"
  kStrSectorsLine = 34008,         // "Sectors: %d"
  kStrFlagsLine = 34009,           // "Flags: 0x%x"
  kStrHasMBRLine = 34010,
  kStrCHSUncertainLine = 34011,
  kStrLowLevelFormatLine = 34012,
  kStrPageableLine = 34013,
  kStrReadOnlyLine = 34014,
  kStrSizeLine = 34015,            // "Size: %s"
  kStrCardTypeFirst = 34020,       // card type 1 "Compact Flash" ... 6 "PCMCIA drive"
  kStrCardTypeLast = 34025,
  kStrMediaTypeLine = 34030,
  kStrMediaDescriptorLine = 34031,
  kStrFSVersionLine = 34032,
  kStrSPLFunctionsLine = 34033,
  kStrDevTypeLine = 34034,
  kStrDevAttrLine = 34035,
  kStrExtFlagsLine = 34036,
  kStrSectorSizeLine = 34038,
  kStrSectorsPerClusterLine = 34039,
  kStrClusterSizeLine = 34040,
  kStrPartitionSizeLine = 34041,
  kStrReservedSectorsLine = 34042,
  kStrHiddenSectorsLine = 34043,
  kStrSectorsPerTrackLine = 34044,
  kStrSectorsPerFATLine = 34046,
  kStrFATCopiesLine = 34047,
  kStrRootEntriesLine = 34048,
  kStrRootClusterLine = 34049,
  kStrFileSystemLine = 34050,
  kStrFSInfoSectorLine = 34051,
  kStrBackupBootSectorLine = 34052,
  kStrUsableClustersLine = 34053,
  kStrFreeClustersLine = 34054,
  kStrUsedClustersLine = 34055,
  kStrTotalSpaceLine = 34056,
  kStrUsedSpaceLine = 34057,
  kStrFreeSpaceLine = 34058,
  kStrUsedPercentLine = 34059,
  kStrFreePercentLine = 34060,
  kStrFATTypeName = 34062,         // "FAT%d"
  kStrVolumeKindFileStore = 34065,
  kStrVolumeKindNetwork = 34066,
  kStrVolumeKindUnknown = 34067,
  kStrDeletingTitle = 34070,       // "Deleting \"%s\"..."
  kStrDeletingText = 34071,
  kStrFormatReportTitle = 34079,
  kStrFormatReportSubtitle = 34080,  // "Format report for volume \"%s\""
  kStrRowVolumeName = 34081,
  kStrRowPhysicalFormat = 34082,
  kStrRowLogicalFormat = 34083,
  kStrRowSizeBefore = 34084,
  kStrRowSizeAfter = 34085,
  kStrRowFileSystemBefore = 34086,
  kStrRowFileSystemAfter = 34087,
  kStrRowClusterSizeBefore = 34088,
  kStrRowClusterSizeAfter = 34089,
  // The rows of the reports of the finders that delete files.
  kStrRowTotalReclaimed = 36526,  // "Total space reclaimed"
  kStrFileReclaimed = 36527,      // "%s reclaimed"
};
