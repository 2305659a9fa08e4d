#include "platform/host/cardfat/FatFormatter.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <fmt/format.h>

#include "platform/ErrorCodes.h"
#include "platform/FatBootCheck.h"
#include "platform/FatLayout.h"
#include "platform/LastError.h"
#include "platform/host/cardfat/FatBootSector.h"

namespace platform::host {

namespace {

using namespace fatlayout;

constexpr uint32_t kDefaultRootEntries = 512;
constexpr uint32_t kMaxRootEntries = 0xFFFF;  // BPB_RootEntCnt is 16 bits
constexpr uint32_t kReservedSectors16 = 1;
constexpr uint32_t kReservedSectors32 = 32;
constexpr uint32_t kFsInfoSector = 1;
constexpr uint32_t kBackupBootSector = 6;
constexpr uint32_t kMaxSectorsPerCluster = 128;
constexpr uint8_t kMedia = 0xF8;
constexpr size_t kZeroChunkBytes = 1 << 20;

// Default cluster sizes by volume size, as the published FAT guidance
// gives them: the first row whose size limit the volume stays within.
struct ClusterRow {
  uint64_t volumeBytes;
  uint32_t clusterBytes;
};
constexpr uint64_t kMB = 1 << 20;
constexpr ClusterRow kFat16Clusters[] = {
    {16 * kMB, 1024}, {128 * kMB, 2048}, {256 * kMB, 4096}, {512 * kMB, 8192}, {1024 * kMB, 16384},
    {2048 * kMB, 32768}};
constexpr ClusterRow kFat32Clusters[] = {
    {260 * kMB, 512}, {8192 * kMB, 4096}, {16384 * kMB, 8192}, {32768 * kMB, 16384}};
constexpr uint32_t kLargestDefaultCluster = 32768;
// Volumes below this size get FAT12 when no type is asked for (FAT16 needs
// at least 4085 clusters), those up to the next FAT16, larger ones FAT32.
constexpr uint64_t kFat16FromBytes = 16 * kMB;
constexpr uint64_t kFat32FromBytes = 512 * kMB;

[[nodiscard]] bool Refuse(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  SetLastErrorCode(kErrorInvalidParameter);
  return false;
}

[[nodiscard]] bool DeviceFailed(std::string* error, const char* what) {
  if (error) *error = fmt::format("cannot write the {}: {}", what, ErrorCodeText(LastErrorCode()));
  return false;
}

uint32_t DefaultSectorsPerCluster(int fatType, uint64_t volumeBytes, uint32_t bytesPerSector) {
  uint32_t clusterBytes = fatType == 12 ? bytesPerSector : kLargestDefaultCluster;
  if (fatType == 16) {
    for (const ClusterRow& row : kFat16Clusters)
      if (volumeBytes <= row.volumeBytes) {
        clusterBytes = row.clusterBytes;
        break;
      }
  } else if (fatType == 32) {
    for (const ClusterRow& row : kFat32Clusters)
      if (volumeBytes <= row.volumeBytes) {
        clusterBytes = row.clusterBytes;
        break;
      }
  }
  return std::clamp(clusterBytes / bytesPerSector, 1u, kMaxSectorsPerCluster);
}

uint32_t MinClusters(int fatType) {
  return fatType == 12 ? 1 : fatType == 16 ? kMaxFat12Clusters + 1 : kMaxFat16Clusters + 1;
}
uint32_t MaxClusters(int fatType) {
  return fatType == 12 ? kMaxFat12Clusters : fatType == 16 ? kMaxFat16Clusters : kMaxFat32Clusters;
}

// The FAT size that covers the clusters left beside it, and their count.
// Growing the FAT only shrinks the data area, so the smallest fitting size
// is found by raising it until it covers what remains. false when the
// FATs and the root folder leave no data area.
[[nodiscard]] bool SizeFats(FatBootSector* b, int fatType, uint64_t* clusters) {
  const uint32_t rootSectors = (b->rootEntries * dir::kEntrySize + b->bytesPerSector - 1) / b->bytesPerSector;
  uint64_t fatSectors = 1;
  while (true) {
    const uint64_t metadata = b->reservedSectors + b->numFats * fatSectors + rootSectors;
    if (metadata >= b->totalSectors) return false;
    *clusters = (b->totalSectors - metadata) / b->sectorsPerCluster;
    const uint64_t needed = (FatBytesNeeded(*clusters, fatType) + b->bytesPerSector - 1) / b->bytesPerSector;
    if (needed <= fatSectors) break;
    fatSectors = needed;
  }
  // Sizes beyond the field only come with cluster counts the type refuses.
  b->fatSectors = static_cast<uint32_t>(std::min<uint64_t>(fatSectors, UINT32_MAX));
  return true;
}

// Lays the volume out; with a cluster size left to choose, moves it until
// the cluster count suits the FAT type (the count is what decides the
// type when the volume is mounted).
[[nodiscard]] bool Layout(FatBootSector* b, int fatType, bool chooseClusterSize, std::string* error) {
  while (true) {
    uint64_t clusters = 0;
    const bool sized = SizeFats(b, fatType, &clusters);
    const bool fits = sized && clusters >= MinClusters(fatType) && clusters <= MaxClusters(fatType);
    std::string problem;
    if (fits && b->Check(&problem)) return true;
    if (chooseClusterSize && sized && clusters > MaxClusters(fatType) && b->sectorsPerCluster < kMaxSectorsPerCluster) {
      b->sectorsPerCluster *= 2;
      continue;
    }
    if (chooseClusterSize && sized && clusters < MinClusters(fatType) && b->sectorsPerCluster > 1) {
      b->sectorsPerCluster /= 2;
      continue;
    }
    const std::string why = !sized ? "its FATs and root folder leave no room for data"
                            : fits ? problem
                                   : fmt::format("this layout has {}", clusters);
    return Refuse(error, fmt::format("{} sectors of {} bytes cannot hold FAT{} with {} sector(s) per cluster: "
                                     "it needs {} to {} clusters, {}",
                                     b->totalSectors, b->bytesPerSector, fatType, b->sectorsPerCluster,
                                     MinClusters(fatType), MaxClusters(fatType), why));
  }
}

uint32_t SerialFromClock() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  const uint32_t serial = static_cast<uint32_t>(ms / 1000) ^ static_cast<uint32_t>(ms % 1000) << 16;
  return serial != 0 ? serial : 1;
}

// The sectors a format zeroes, told to the caller's listener (if any) as
// they are written.
struct ZeroedSectors {
  IDeviceWorkProgress* listener;
  uint64_t total;
  uint64_t done = 0;

  void Add(uint64_t sectors) {
    done += sectors;
    if (listener) listener->OnSectorsWritten(done, total);
  }
};

[[nodiscard]] bool WriteZeros(BlockDevice& device, uint64_t first, uint64_t count, ZeroedSectors* zeroed) {
  const uint32_t chunk = static_cast<uint32_t>(std::max<size_t>(1, kZeroChunkBytes / device.SectorSize()));
  const std::vector<uint8_t> zeros(size_t{chunk} * device.SectorSize(), 0);
  for (uint64_t done = 0; done < count;) {
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(chunk, count - done));
    if (!device.Write(first + done, n, zeros.data())) return false;
    done += n;
    zeroed->Add(n);
  }
  return true;
}

// The first sector of a FAT: the media byte in entry 0, end-of-chain marks
// in entry 1 (with the clean-shutdown bits set) and, on FAT32, in the root
// directory's cluster.
std::vector<uint8_t> FirstFatSector(const FatBootSector& b) {
  std::vector<uint8_t> sector(b.bytesPerSector, 0);
  switch (b.fatType) {
    case 12:  // entries 0 and 1 share three bytes
      sector[0] = b.media;
      sector[1] = sector[2] = 0xFF;
      break;
    case 16:
      Put16(&sector[0], MediaEntry(16, b.media));
      Put16(&sector[2], EndOfChainMark(16));
      break;
    default:
      Put32(&sector[0], MediaEntry(32, b.media));
      Put32(&sector[4], EndOfChainMark(32));
      Put32(&sector[b.rootCluster * 4], EndOfChainMark(32));
      break;
  }
  return sector;
}

std::vector<uint8_t> FsInfoSector(const FatBootSector& b) {
  std::vector<uint8_t> sector(b.bytesPerSector, 0);
  Put32(&sector[fsinfo::kLeadSignature], fsinfo::kLeadValue);
  Put32(&sector[fsinfo::kStructSignature], fsinfo::kStructValue);
  Put32(&sector[fsinfo::kFreeCount], b.clusterCount - 1);  // all but the root directory's
  Put32(&sector[fsinfo::kNextFree], b.rootCluster + 1);
  Put32(&sector[fsinfo::kTrailSignature], fsinfo::kTrailValue);
  return sector;
}

[[nodiscard]] bool WriteFileSystem(BlockDevice& device, const FatBootSector& b, bool quick,
                                   IDeviceWorkProgress* progress, std::string* error) {
  const uint64_t dataSectors = quick ? 0 : b.totalSectors - b.FirstDataSector();
  const uint64_t rootSectors = b.fatType == 32 ? b.sectorsPerCluster : 0;  // the FAT32 root's cluster
  const uint64_t dataZeroed = std::max(dataSectors, rootSectors);
  ZeroedSectors zeroed{progress, b.FirstDataSector() + dataZeroed};
  zeroed.Add(0);
  // Everything in front of the data area starts out zeroed.
  if (!WriteZeros(device, 0, b.FirstDataSector(), &zeroed)) return DeviceFailed(error, "system area");
  if (!WriteZeros(device, b.FirstDataSector(), dataZeroed, &zeroed)) return DeviceFailed(error, "data area");
  const std::vector<uint8_t> fatStart = FirstFatSector(b);
  for (uint32_t copy = 0; copy < b.numFats; ++copy)
    if (!device.Write(b.FirstFatSector() + uint64_t{copy} * b.fatSectors, 1, fatStart.data()))
      return DeviceFailed(error, "FAT");
  std::vector<uint8_t> boot(b.bytesPerSector, 0);
  b.Write(boot.data());
  if (b.fatType == 32) {
    const std::vector<uint8_t> fsInfo = FsInfoSector(b);
    if (!device.Write(b.fsInfoSector, 1, fsInfo.data()) ||
        !device.Write(b.backupBootSector + b.fsInfoSector, 1, fsInfo.data()) ||
        !device.Write(b.backupBootSector, 1, boot.data()))
      return DeviceFailed(error, "FAT32 reserved sectors");
  }
  // The boot sector comes last: until it is written the card holds no
  // file system that could be mistaken for a finished one.
  if (!device.Write(0, 1, boot.data())) return DeviceFailed(error, "boot sector");
  return device.Flush() || DeviceFailed(error, "card");
}

}  // namespace

bool FatFormatter::Plan(const FormatOptions& options, uint32_t bytesPerSector, uint64_t deviceSectors,
                        FatBootSector* layout, std::string* error) {
  if (options.fatType != 12 && options.fatType != 16 && options.fatType != 32)
    return Refuse(error, fmt::format("FAT type {} is not 12, 16 or 32", options.fatType));
  FatBootSector b;
  b.bytesPerSector = bytesPerSector;
  if (b.bytesPerSector > 4096) return Refuse(error, fmt::format("{}-byte sectors are too large for FAT", b.bytesPerSector));
  b.totalSectors = options.volumeSectors != 0 ? options.volumeSectors : deviceSectors;
  if (b.totalSectors > deviceSectors)
    return Refuse(error, fmt::format("a volume of {} sectors does not fit in the {} there are", b.totalSectors,
                                     deviceSectors));
  if (b.totalSectors > UINT32_MAX) return Refuse(error, fmt::format("{} sectors are more than FAT can count", b.totalSectors));
  const uint32_t sectorsPerCluster = options.sectorsPerCluster;
  if (sectorsPerCluster > kMaxSectorsPerCluster || (sectorsPerCluster & (sectorsPerCluster - 1)) != 0)
    return Refuse(error, fmt::format("{} sectors per cluster is not a power of two up to 128", sectorsPerCluster));
  b.fatType = options.fatType;
  b.numFats = options.backupFat ? 2 : 1;
  b.media = kMedia;
  b.hiddenSectors = options.hiddenSectors;
  b.volumeId = options.volumeSerial != 0 ? options.volumeSerial : SerialFromClock();
  b.volumeLabel = options.volumeLabel;
  if (b.fatType == 32) {
    if (options.rootEntries != 0) return Refuse(error, "FAT32 keeps its root folder in clusters, without a set number of entries");
    b.reservedSectors = kReservedSectors32;
    b.rootEntries = 0;
    b.rootCluster = kFirstDataCluster;
    b.fsInfoSector = kFsInfoSector;
    b.backupBootSector = kBackupBootSector;
  } else {
    b.reservedSectors = kReservedSectors16;
    const uint32_t perSector = b.bytesPerSector / dir::kEntrySize;
    const uint32_t asked = options.rootEntries != 0 ? options.rootEntries : kDefaultRootEntries;
    b.rootEntries = (asked + perSector - 1) / perSector * perSector;
    if (b.rootEntries > kMaxRootEntries)
      return Refuse(error, fmt::format("{} root entries take whole sectors of {} entries, at most {} in all", asked,
                                       perSector, kMaxRootEntries / perSector * perSector));
  }
  b.sectorsPerCluster = sectorsPerCluster != 0 ? sectorsPerCluster
                                               : DefaultSectorsPerCluster(b.fatType, b.totalSectors * b.bytesPerSector,
                                                                          b.bytesPerSector);
  if (!Layout(&b, options.fatType, sectorsPerCluster == 0, error)) return false;
  *layout = b;
  return true;
}

int FatFormatter::DefaultFatType(uint64_t volumeBytes) {
  return volumeBytes < kFat16FromBytes ? 12 : volumeBytes < kFat32FromBytes ? 16 : 32;
}

bool FatFormatter::Format(BlockDevice& device, const FormatOptions& options, std::string* error,
                          IDeviceWorkProgress* progress) {
  FatBootSector layout;
  return Plan(options, device.SectorSize(), device.SectorCount(), &layout, error) &&
         WriteFileSystem(device, layout, options.quick, progress, error);
}

}  // namespace platform::host
