/*
 * Keeps the table of mounted volumes and answers lookups by index, folder or path from it.
 * Building runs in two steps: each mount point in the root folder is queried through its volume
 * driver and gets a record, then the records are paired with the raw devices of CDsk, each side
 * storing the other's index. The raw-device table must therefore be filled before Initialize or
 * Refresh runs. Queries and boot-sector reads share the one handle that CDsk binds, so each of
 * them unbinds it before the next begins.
 */
#include "storage/VolumeTable.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "app/SizeText.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "platform/DevicePath.h"
#include "platform/DeviceIo.h"
#include "platform/ErrorCodes.h"
#include "platform/FatLayout.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Mbr.h"
#include "platform/Text.h"
#include "platform/VolumeParameters.h"

namespace {

// Held by pointer, so a record stays in place while the vector grows. DSKINFO::nVolumeIndex counts
// positions in this vector, so its order must not change after MapDRV2VOL. Clearing it ends the
// life of every FATINFO handed out.
std::vector<std::unique_ptr<FATINFO>> g_volumes;

namespace vp = platform::volumeparams;
namespace bs = platform::fatlayout::bs;
using platform::fatlayout::Get16;
using platform::fatlayout::Get32;

// Free-space reply words.
constexpr size_t kFreeClustersWord = 2;
constexpr size_t kUsableClustersWord = 3;

// Setting a display line also logs it, so the order of the calls is the order of the log. The
// arguments have to fit the placeholders of the string-table text in number and type.
template <typename... Args>
std::string MakeLine(uint32_t textId, const Args&... args) {
  std::string line = FormatText(LoadStringText(textId), args...);
  LogNotice("  %s", line);
  return line;
}

// "Storage Card" becomes "\Storage Card\VOL:". Both the stored resource and the search in
// FindVolumeByFolder are built here, which keeps them comparable.
std::string ResourceOf(std::string_view folder) { return FormatText("\\%s\\VOL:", folder); }

// Whether a path names a volume's folder ("\" and the folder's name), or
// with sub-folders lies in it too, without making that path: the modules
// ask this of every item they meet.
bool IsVolumeFolder(std::string_view path, std::string_view folder, bool bWithSubfolders) {
  // "\" and no name hold every path.
  if (bWithSubfolders && folder.empty()) return true;
  if (path.empty() || path[0] != '\\') return false;
  // Folder names are stored without the leading backslash, so "\Storage Card" is compared as
  // "Storage Card".
  const std::string_view rest = path.substr(1);
  return bWithSubfolders ? platform::DevicePath::PathMatch(rest, folder, true) : platform::EqualsNoCase(rest, folder);
}

std::string SizeText(uint64_t bytes) { return FormatSize(bytes, false, true); }

// Share of used, in percent, in single precision; 0 for a volume without
// clusters rather than a division by zero.
float ClusterPercent(uint32_t part, uint32_t usable) {
  if (usable == 0) return 0.0f;
  return static_cast<float>(part * 100) / static_cast<float>(usable);
}

std::string PercentText(float percent) { return FormatText("%.2f%%", percent); }

// Reads at fixed offsets without a length check, so it needs a complete reply, which QueryVolume
// ensures by refusing any other size. vp::Bpb turns a boot-sector offset into the matching offset
// in the reply.
void FillFromParameters(const uint8_t* reply, FATINFO* pFI) {
  pFI->dwMediaType = reply[vp::kMediaType];
  pFI->strMediaTypeLine = MakeLine(kStrMediaTypeLine, pFI->dwMediaType);
  pFI->dwMediaDescriptor = reply[vp::Bpb(bs::kMedia)];
  pFI->strMediaDescriptorLine = MakeLine(kStrMediaDescriptorLine, pFI->dwMediaDescriptor);
  const uint32_t version = Get16(reply + vp::Bpb(bs::kFsVersion));
  pFI->dwFSVersionMajor = version >> 8;
  pFI->dwFSVersionMinor = version & 0x0F;
  pFI->strFSVersionLine = MakeLine(kStrFSVersionLine, pFI->dwFSVersionMajor, pFI->dwFSVersionMinor);
  pFI->dwSPLFunctions = reply[vp::kSpecialFunctions];
  pFI->strSPLFunctionsLine = MakeLine(kStrSPLFunctionsLine, pFI->dwSPLFunctions);
  pFI->dwDevType = reply[vp::kDeviceType];
  pFI->strDevTypeLine = MakeLine(kStrDevTypeLine, pFI->dwDevType);
  pFI->dwDevAttr = Get32(reply + vp::kDeviceAttributes);
  pFI->strDevAttrLine = MakeLine(kStrDevAttrLine, pFI->dwDevAttr);
  pFI->dwExtFlags = Get16(reply + vp::Bpb(bs::kExtFlags));
  pFI->strExtFlagsLine = MakeLine(kStrExtFlagsLine, pFI->dwExtFlags);
  pFI->dwBytesPerSector = Get16(reply + vp::Bpb(bs::kBytesPerSector));
  pFI->dwSectorsPerCluster = reply[vp::Bpb(bs::kSectorsPerCluster)];
  // With 8 sectors of 512 bytes this is 4096. The byte totals in FillFromFreeSpace are multiples
  // of it.
  pFI->dwClusterSize = pFI->dwSectorsPerCluster * pFI->dwBytesPerSector;
  pFI->strBytesPerSectorLine = MakeLine(kStrSectorSizeLine, pFI->dwBytesPerSector);
  pFI->strSectorsPerClusterLine = MakeLine(kStrSectorsPerClusterLine, pFI->dwSectorsPerCluster);
  pFI->strClusterSizeLine = MakeLine(kStrClusterSizeLine, pFI->dwClusterSize);
  pFI->dwCylinders = Get32(reply + vp::kCylinders);
  pFI->strCylindersLine = MakeLine(kStrCylindersLine, pFI->dwCylinders);
  const uint32_t totalSectors16 = Get16(reply + vp::Bpb(bs::kTotalSectors16));
  // The BPB has two fields for the count, and the 16-bit one is 0 when the 32-bit one holds it. A
  // volume of 100000 sectors, for example, does not fit in 16 bits.
  pFI->dwTotalSectors = totalSectors16 ? totalSectors16 : Get32(reply + vp::Bpb(bs::kTotalSectors32));
  pFI->strTotalSectorsLine = MakeLine(kStrPartitionSizeLine, pFI->dwTotalSectors);
  pFI->dwReservedSectors = Get16(reply + vp::Bpb(bs::kReservedSectors));
  pFI->strReservedSectorsLine = MakeLine(kStrReservedSectorsLine, pFI->dwReservedSectors);
  pFI->dwHiddenSectors = Get32(reply + vp::Bpb(bs::kHiddenSectors));
  pFI->strHiddenSectorsLine = MakeLine(kStrHiddenSectorsLine, pFI->dwHiddenSectors);
  pFI->dwSectorsPerTrack = Get16(reply + vp::Bpb(bs::kSectorsPerTrack));
  pFI->strSectorsPerTrackLine = MakeLine(kStrSectorsPerTrackLine, pFI->dwSectorsPerTrack);
  pFI->dwHeads = Get16(reply + vp::Bpb(bs::kHeads));
  pFI->strHeadsLine = MakeLine(kStrHeadsLine, pFI->dwHeads);
  const uint32_t sectorsPerFAT16 = Get16(reply + vp::Bpb(bs::kFatSize16));
  // FAT32 leaves the 16-bit FAT size at 0 and keeps the real one in its extended fields; FAT12 and
  // FAT16 use the 16-bit field.
  pFI->dwSectorsPerFAT = sectorsPerFAT16 ? sectorsPerFAT16 : Get32(reply + vp::Bpb(bs::kFatSize32));
  pFI->strSectorsPerFATLine = MakeLine(kStrSectorsPerFATLine, pFI->dwSectorsPerFAT);
  pFI->dwNumFATs = reply[vp::Bpb(bs::kNumFats)];
  pFI->strNumFATsLine = MakeLine(kStrFATCopiesLine, pFI->dwNumFATs);
  pFI->dwRootEntries = Get16(reply + vp::Bpb(bs::kRootEntries));
  pFI->strRootEntriesLine = MakeLine(kStrRootEntriesLine, pFI->dwRootEntries);
  // The root cluster, FSInfo sector and backup boot sector belong to the FAT32 layout. FAT12 and
  // FAT16 have a root directory of fixed size instead, given by dwRootEntries.
  pFI->dwRootCluster = Get32(reply + vp::Bpb(bs::kRootCluster));
  pFI->strRootClusterLine = MakeLine(kStrRootClusterLine, pFI->dwRootCluster);
  pFI->dwFSInfoSector = Get16(reply + vp::Bpb(bs::kFsInfoSector));
  pFI->strFSInfoSectorLine = MakeLine(kStrFSInfoSectorLine, pFI->dwFSInfoSector);
  pFI->dwBackupBootSector = Get16(reply + vp::Bpb(bs::kBackupBootSector));
  pFI->strBackupBootSectorLine = MakeLine(kStrBackupBootSectorLine, pFI->dwBackupBootSector);
}

void FillFromFreeSpace(const uint32_t* words, FATINFO* pFI) {
  pFI->dwUsableClusters = words[kUsableClustersWord];
  pFI->strUsableClustersLine = MakeLine(kStrUsableClustersLine, pFI->dwUsableClusters);
  pFI->dwFreeClusters = words[kFreeClustersWord];
  pFI->strFreeClustersLine = MakeLine(kStrFreeClustersLine, pFI->dwFreeClusters);
  pFI->dwUsedClusters = pFI->dwUsableClusters - pFI->dwFreeClusters;
  pFI->strUsedClustersLine = MakeLine(kStrUsedClustersLine, pFI->dwUsedClusters);

  // The FAT standard defines the type by the cluster count alone, so it is worked out from the
  // count and not read from a field. GetVolumeType later switches on this number.
  pFI->dwFATType = static_cast<uint32_t>(platform::fatlayout::FatBitsForClusters(pFI->dwUsableClusters));
  pFI->strFATType = FormatText(LoadStringText(kStrFATTypeName), pFI->dwFATType);
  pFI->strFATTypeLine = MakeLine(kStrFileSystemLine, pFI->strFATType);

  // Widened before the multiplication, because 32 bits would wrap on larger cards: 1000000
  // clusters of 32768 bytes are 32768000000 bytes, far above the 32-bit limit of 4294967295.
  pFI->qwTotalBytes = uint64_t{pFI->dwUsableClusters} * pFI->dwClusterSize;
  pFI->strTotalSize = SizeText(pFI->qwTotalBytes);
  pFI->strTotalSizeLine = MakeLine(kStrTotalSpaceLine, pFI->strTotalSize);
  pFI->qwUsedBytes = uint64_t{pFI->dwUsedClusters} * pFI->dwClusterSize;
  pFI->strUsedSize = SizeText(pFI->qwUsedBytes);
  pFI->strUsedSizeLine = MakeLine(kStrUsedSpaceLine, pFI->strUsedSize);
  pFI->qwFreeBytes = uint64_t{pFI->dwFreeClusters} * pFI->dwClusterSize;
  pFI->strFreeSize = SizeText(pFI->qwFreeBytes);
  pFI->strFreeSizeLine = MakeLine(kStrFreeSpaceLine, pFI->strFreeSize);

  pFI->fUsedPercent = ClusterPercent(pFI->dwUsedClusters, pFI->dwUsableClusters);
  pFI->strUsedPercent = PercentText(pFI->fUsedPercent);
  pFI->strUsedPercentLine = MakeLine(kStrUsedPercentLine, pFI->fUsedPercent);
  pFI->fFreePercent = ClusterPercent(pFI->dwFreeClusters, pFI->dwUsableClusters);
  pFI->strFreePercent = PercentText(pFI->fFreePercent);
  pFI->strFreePercentLine = MakeLine(kStrFreePercentLine, pFI->fFreePercent);
}

// Sends a volume request expecting a reply of exactly size bytes; on
// failure the system error is kept in *error.
[[nodiscard]] bool QueryVolume(uint32_t code, void* reply, uint32_t size, uint32_t* error) {
  uint32_t returned = 0;
  if (platform::DeviceIo::Control(CDsk::GetDriverHandle(), code, nullptr, 0, reply, size, &returned) &&
      returned == size)
    return true;
  *error = platform::LastErrorCode();
  // A request that succeeds with the wrong length may leave no system error behind. Without this
  // the caller would report and classify a failure whose code says success.
  if (*error == platform::kErrorSuccess) *error = platform::kErrorInvalidData;  // a short reply
  return false;
}

// The BPB fields that tie a volume to the device holding it: the volume
// driver's reply copies them from the boot sector on the device, from
// boot-sector offset 11 on at reply offset 13.
struct BpbShape {
  uint32_t dwBytesPerSector, dwSectorsPerCluster, dwReservedSectors, dwNumFATs, dwRootEntries, dwTotalSectors,
      dwMediaDescriptor, dwSectorsPerFAT, dwHiddenSectors;
  // Compares all nine fields, so a single difference means another volume.
  bool operator==(const BpbShape&) const = default;
};

// The values are placed by position and all have the same type, so a swapped pair would still
// compile. Their order must follow the declaration of BpbShape, here and in ShapeOfBootSector.
BpbShape ShapeOf(const FATINFO& fi) {
  return {fi.dwBytesPerSector, fi.dwSectorsPerCluster, fi.dwReservedSectors, fi.dwNumFATs, fi.dwRootEntries,
          fi.dwTotalSectors,   fi.dwMediaDescriptor,   fi.dwSectorsPerFAT,   fi.dwHiddenSectors};
}

BpbShape ShapeOfBootSector(const uint8_t* sector) {
  // The choice between the 16-bit and 32-bit fields must be the same as in FillFromParameters, or
  // one volume would yield two different shapes and stay unmatched.
  const uint32_t total16 = Get16(sector + bs::kTotalSectors16);
  const uint32_t fat16 = Get16(sector + bs::kFatSize16);
  return {Get16(sector + bs::kBytesPerSector),
          sector[bs::kSectorsPerCluster],
          Get16(sector + bs::kReservedSectors),
          sector[bs::kNumFats],
          Get16(sector + bs::kRootEntries),
          total16 ? total16 : Get32(sector + bs::kTotalSectors32),
          sector[bs::kMedia],
          fat16 ? fat16 : Get32(sector + bs::kFatSize32),
          Get32(sector + bs::kHiddenSectors)};
}

// Reads the boot sector of the FAT volume a raw device holds: where the
// partition table puts it, or sector 0 of a card without one. false when
// there is none there.
[[nodiscard]] bool ReadDeviceBootSector(const DSKINFO& di, std::vector<uint8_t>* sector) {
  // Also turns away a device whose sector size is still 0. The buffer is one sector long, and the
  // checks below need room for a whole partition table.
  if (di.dwBytesPerSector < platform::Mbr::kSize) return false;
  const platform::DeviceHandle hDev = CDsk::BindDriver(di.strDevice);
  if (!hDev) return false;
  sector->assign(di.dwBytesPerSector, 0);
  bool bRead = CDsk::ReadSectors(hDev, 0, 1, di.dwBytesPerSector, sector->data());
  if (bRead && platform::Mbr::HasPartitionTable(sector->data())) {
    const auto partition = platform::Mbr::FindFatPartition(sector->data());
    // The partition's first sector replaces the partition table in the same buffer, so the caller
    // gets a boot sector in either case. Without a FAT partition bRead turns false and nothing
    // more is read.
    bRead = partition && CDsk::ReadSectors(hDev, partition->firstSector, 1, di.dwBytesPerSector, sector->data());
  }
  // The 0 affects only the log; the bound handle is closed whatever it is. No handle is bound
  // afterwards, so the tables must not be refreshed while a CRawSectorDevice is in use.
  CDsk::UnbindDriver(0);
  return bRead && platform::Mbr::IsFatBootSector(sector->data());
}

// The unmatched storage-card volume whose BPB is the one on the device; the
// first one when several are alike, -1 for none.
int FindVolumeWithShape(const BpbShape& shape, const std::vector<const FATINFO*>& volumes) {
  for (size_t v = 0; v < volumes.size(); ++v) {
    const FATINFO& volume = *volumes[v];
    // Skipping volumes that already have a raw device lets two identically formatted cards pair up
    // with two devices: the first device takes the first volume, the second device the next one.
    if (volume.bStorageCard && volume.nRawIndex == -1 && ShapeOf(volume) == shape) return static_cast<int>(v);
  }
  return -1;
}

// The largest difference of sector counts at which a raw device and a
// volume still belong together: a tenth of the larger count.
uint32_t MatchTolerance(uint32_t a, uint32_t b) { return std::max(a, b) / 10; }

// Subtracts the smaller from the larger, since the unsigned result would wrap the other way round:
// 100 and 120 give 20, not 4294967276.
uint32_t SectorDistance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

}  // namespace

bool CVolumeTable::Initialize() {
  LogInfo("CFSUtil::Initialize()...");
  EnumerateFlashVolumes();
  MapDRV2VOL();
  LogInfo("CFSUtil::Initialize()");
  return true;
}

bool CVolumeTable::Finalize() {
  LogInfo("CFSUtil::Finalize()...");
  ReleaseMemory();
  LogInfo("CFSUtil::Finalize()");
  return true;
}

bool CVolumeTable::Refresh() {
  LogInfo("CFSUtil::Refresh()...");
  ReleaseMemory();
  EnumerateFlashVolumes();
  MapDRV2VOL();
  LogInfo("CFSUtil::Refresh()");
  return true;
}

int CVolumeTable::EnumerateFlashVolumes() {
  LogInfo("CFSUtil::EnumerateFlashVolumes()...");
  LogNotice("Enumerating flash volumes...");
  g_volumes.clear();
  platform::FindFile find;
  platform::FindData data;
  if (find.First("\\*", &data)) {
    do {
      // Tests for the whole constant, so that an entry carrying just part of its bits would not
      // pass as a mount point.
      if ((data.dwFileAttributes & platform::kAttrMountPoint) != platform::kAttrMountPoint) continue;
      auto pFI = std::make_unique<FATINFO>();
      const std::string resource = ResourceOf(data.strFileName);
      const bool bCard = GetFATInfo(resource, pFI.get());
      // These fields are set after GetFATInfo because it starts by resetting the whole record.
      pFI->strResource = resource;
      pFI->strFolder = data.strFileName;
      pFI->bStorageCard = bCard;
      if (bCard) {
        LogNotice("Storage card found, name: '%s', %s", pFI->strFolder, pFI->strTotalSize);
      } else {
        LogNotice("Storage volume (possibly a file store or a network volume) found, name: '%s'", pFI->strFolder);
      }
      // A volume whose queries failed is kept as well, with bStorageCard false. Paths on it are
      // still recognised as lying on a mounted volume, but it is not considered for a raw device.
      g_volumes.push_back(std::move(pFI));
    } while (find.Next(&data));
  }
  const int count = GetVolumeCount();
  if (count == 0) {
    LogNotice("No flash cards found...");
  } else {
    LogNotice("%d flash card(s) found...", count);
  }
  LogInfo("CFSUtil::EnumerateFlashVolumes()");
  return count;
}

bool CVolumeTable::GetFATInfo(std::string_view resource, FATINFO* pFI) {
  LogInfo("CFSUtil::GetFATInfo(%s)...", resource);
  // The lambda lets each early return still reach the closing log line. From a successful bind on,
  // each way out has to unbind the driver first.
  const bool ok = [&] {
    *pFI = FATINFO();
    // The handle is not kept here: QueryVolume asks CDsk for the bound one.
    if (!CDsk::BindDriver(resource)) {
      if (CDsk::GetLastBindError() == platform::kErrorFileNotFound) {
        pFI->bNetwork = true;
        LogNotice("  Assuming \"%s\" is a network drive...", resource);
      }
      return false;
    }
    LogNotice("Initiating IOCTL_DISK_GET_VOLUME_PARAMETERS...");
    uint8_t parameters[platform::kVolumeParametersSize] = {};
    uint32_t error = 0;
    if (!QueryVolume(platform::kIoctlDiskGetVolumeParameters, parameters, sizeof parameters, &error)) {
      CSystem::ReportSystemError(error);
      LogError("Error getting volume parameters for %s", resource);
      CDsk::UnbindDriver(0);
      // Decided on the saved code and not on the thread's last error, which the logging and the
      // unbinding above may have changed. At most one of bFileStore and bNetwork gets set.
      if (error == platform::kErrorNotSupported) {
        pFI->bFileStore = true;
        LogNotice("  Assuming \"%s\" is a file store...", resource);
      } else if (error == platform::kErrorFileNotFound) {
        pFI->bNetwork = true;
        LogNotice("  Assuming \"%s\" is a network drive...", resource);
      } else {
        LogNotice("  Assuming \"%s\" is an unknown storage device...", resource);
      }
      return false;
    }
    FillFromParameters(parameters, pFI);

    LogNotice("Initiating IOCTL_DISK_GET_FREE_SPACE...");
    uint32_t words[platform::kFreeSpaceReplySize / sizeof(uint32_t)] = {};
    if (!QueryVolume(platform::kIoctlDiskGetFreeSpace, words, sizeof words, &error)) {
      // The parameters read so far stay in the record, but the false result keeps the volume from
      // counting as a storage card.
      pFI->qwTotalBytes = kUnknownSize;
      CSystem::ReportSystemError(error);
      LogError("Error getting volume free space for %s", resource);
      CDsk::UnbindDriver(0);
      return false;
    }
    // Must follow FillFromParameters, whose dwClusterSize turns the cluster counts into bytes.
    FillFromFreeSpace(words, pFI);
    CDsk::UnbindDriver(0);
    return true;
  }();
  LogInfo("CFSUtil::GetFATInfo()");
  return ok;
}

// Works in two passes: first each raw device looks for its volume, then both tables are gone
// through to log the pairs, check the indexes and label the volumes left over.
void CVolumeTable::MapDRV2VOL() {
  LogInfo("CFSUtil::MapDRV2VOL()...");
  std::vector<const FATINFO*> volumes;
  // No volume is left out, so a position in this list is also an index into g_volumes. The
  // pointers lead to the live records, so a volume claimed in one round is seen as taken in the
  // next.
  for (const auto& volume : g_volumes) volumes.push_back(volume.get());
  for (int d = 0; d < CDsk::GetCardCount(); ++d) {
    DSKINFO* pDI = CDsk::GetCardDI(d);
    // The boot sector on the device tells which volume it holds, however
    // much of the device the volume leaves unused; a device without a
    // readable one is matched by its size.
    std::vector<uint8_t> boot;
    // Size decides only when no boot sector could be read. A boot sector that fits no volume
    // leaves the device unmatched, as a volume of similar size would then be the wrong one.
    const int best = ReadDeviceBootSector(*pDI, &boot) ? FindVolumeWithShape(ShapeOfBootSector(boot.data()), volumes)
                                                       : FindVolumeOnDevice(pDI->dwTotalSectors, volumes);
    if (best != -1) {
      // Written only on a match; otherwise the device keeps the index it came with. That is -1 in
      // a new record, so the raw-device table should be read again before this one.
      pDI->nVolumeIndex = best;
      g_volumes[best]->nRawIndex = d;
    }
  }

  LogNotice("Storage cards:");
  for (int d = 0; d < CDsk::GetCardCount(); ++d) {
    DSKINFO* pDI = CDsk::GetCardDI(d);
    if (pDI->nVolumeIndex == -1) {
      LogWarning("  No matching volume for raw device '%s'", pDI->strDevice);
    } else if (const FATINFO* pFI = GetVolumeFI(pDI->nVolumeIndex); !pFI) {
      LogWarning("  Invalid FATINFO index (%d) for raw device '%s'", pDI->nVolumeIndex, pDI->strDevice);
      // Put back to -1, so that later users can take any other value as a valid index.
      pDI->nVolumeIndex = -1;
    } else {
      LogNotice("  Raw device '%s' (%s) is volume '%s' (%s)", pDI->strDevice, pDI->strSize, pFI->strResource,
                pFI->strTotalSize);
    }
  }

  LogNotice("Volumes:");
  for (const auto& volume : g_volumes) {
    if (volume->nRawIndex == -1) {
      const uint32_t kind = volume->bFileStore ? kStrVolumeKindFileStore
                            : volume->bNetwork ? kStrVolumeKindNetwork
                                               : kStrVolumeKindUnknown;
      // From here on the record describes a volume without a raw device, even if GetFATInfo had
      // read real figures for it: type text, total and used percentage are replaced, while the
      // sector and cluster fields keep their values.
      volume->strFATType = LoadStringText(kind);
      volume->qwTotalBytes = kUnknownSize;
      volume->strTotalSize = LoadStringText(kStrNotAvailable);
      volume->strUsedPercent = LoadStringText(kStrNotAvailable);
      LogWarning("  No matching raw device for volume '%s'", volume->strResource);
    } else if (const DSKINFO* pDI = CDsk::GetCardDI(volume->nRawIndex); !pDI) {
      LogWarning("  Invalid DSKINFO index (%d) for volume '%s'", volume->nRawIndex, volume->strResource);
      volume->nRawIndex = -1;
    } else {
      LogNotice("  Volume '%s' (%s) is raw device '%s' (%s)", volume->strResource, volume->strTotalSize,
                pDI->strDevice, pDI->strSize);
    }
  }
  LogInfo("CFSUtil::MapDRV2VOL()");
}

// Picks the free storage card nearest in size, within a tenth of the larger count. For a device of
// 1000000 sectors and volumes of 950000 and 990000, the distances are 50000 and 10000, both within
// 100000, so the second is chosen. A volume of 2000000 is out, being 1000000 away with 200000
// allowed.
int CVolumeTable::FindVolumeOnDevice(uint32_t dwDeviceSectors, const std::vector<const FATINFO*>& volumes) {
  int best = -1;
  uint32_t bestDistance = 0;
  for (size_t v = 0; v < volumes.size(); ++v) {
    const FATINFO& volume = *volumes[v];
    if (!volume.bStorageCard || volume.nRawIndex != -1) continue;
    const uint32_t distance = SectorDistance(volume.dwTotalSectors, dwDeviceSectors);
    if (distance > MatchTolerance(volume.dwTotalSectors, dwDeviceSectors)) continue;
    // The strict comparison keeps the earlier volume when two are equally near; bestDistance has
    // no meaning until best is set.
    if (best == -1 || distance < bestDistance) {
      best = static_cast<int>(v);
      bestDistance = distance;
    }
  }
  return best;
}

int CVolumeTable::GetVolumeCount() { return static_cast<int>(g_volumes.size()); }

FATINFO* CVolumeTable::GetVolumeFI(int index) {
  // No warning here, since -1 is the ordinary mark of a device without a volume. An index past the
  // end of a filled table is logged.
  if (g_volumes.empty() || index < 0) return nullptr;
  if (index >= GetVolumeCount()) {
    LogWarning("CFSUtil::GetVolumeFI() Invalid volume index, aborting!");
    return nullptr;
  }
  return g_volumes[index].get();
}

// Expects the bare folder name without a leading backslash, as CFSUtil passes it after cutting the
// first character of a root path.
FATINFO* CVolumeTable::FindVolumeByFolder(std::string_view folder) {
  const std::string resource = ResourceOf(folder);
  for (const auto& volume : g_volumes)
    if (platform::EqualsNoCase(volume->strResource, resource)) return volume.get();
  return nullptr;
}

uint32_t CVolumeTable::GetVolumeType(std::string_view rootPath) {
  if (rootPath.empty()) return kVolumeNone;
  // "\Storage Card\" and "\Storage Card" are thus the same volume. A lone "\" becomes empty,
  // matches no folder and ends as kVolumeNone.
  if (rootPath.back() == '\\') rootPath.remove_suffix(1);
  for (const auto& volume : g_volumes) {
    if (!IsVolumeFolder(rootPath, volume->strFolder, false)) continue;
    // A FAT type is reported only for a volume with a raw device. A card that was read but not
    // paired has neither flag set and counts as kVolumeUnknown.
    if (volume->nRawIndex == -1) {
      if (volume->bNetwork) return kVolumeNetwork;
      return volume->bFileStore ? kVolumeFileStore : kVolumeUnknown;
    }
    switch (volume->dwFATType) {
      case 12: return kVolumeFAT12;
      case 16: return kVolumeFAT16;
      case 32: return kVolumeFAT32;
      default: return kVolumeRawUnknownFAT;
    }
  }
  // The path is on no mounted volume; CFSUtil then measures percentages against the device's own
  // storage.
  return kVolumeNone;
}

bool CVolumeTable::IsOnMountedVolume(std::string_view path) {
  for (const auto& volume : g_volumes)
    if (IsVolumeFolder(path, volume->strFolder, true)) return true;
  return false;
}

// Returns the whole device record, found through the volume's nRawIndex, and not a name. The
// record belongs to CDsk and lasts until its next Refresh.
DSKINFO* CVolumeTable::GetRawDeviceName(std::string_view folder) {
  LogInfo("CFSUtil::GetRawDeviceName(%s)...", folder);
  DSKINFO* pResult = nullptr;
  for (const auto& volume : g_volumes) {
    if (!platform::EqualsNoCase(volume->strFolder, folder)) continue;
    if (volume->nRawIndex != -1) {
      pResult = CDsk::GetCardDI(volume->nRawIndex);
      if (pResult) {
        LogNotice("  Raw device for '%s' is '%s'", folder, pResult->strDevice);
        break;
      }
    } else {
      LogWarning("  No DSKINFO for the volume given (index is -1)");
    }
  }
  if (!pResult) LogWarning("  No DSKINFO for the volume given (index is -1)");
  LogInfo("CFSUtil::GetRawDeviceName()");
  return pResult;
}

// Compares the complete device name, such as "DSK1:", with the raw-device table, and does not
// depend on any volume being mounted or matched.
DSKINFO* CVolumeTable::FindRawResource(std::string_view device) {
  for (int d = 0; d < CDsk::GetCardCount(); ++d) {
    DSKINFO* pDI = CDsk::GetCardDI(d);
    if (platform::EqualsNoCase(pDI->strDevice, device)) return pDI;
  }
  LogWarning("  No DSKINFO for the resource given...");
  return nullptr;
}

void CVolumeTable::ReleaseMemory() {
  LogInfo("CFSUtil::ReleaseMemory()...");
  // The raw-device records keep their nVolumeIndex; GetVolumeFI answers nullptr for it as long as
  // the table is empty.
  g_volumes.clear();
  LogInfo("CFSUtil::ReleaseMemory()");
}
