#include "platform/host/cards/Card.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/FatLayout.h"
#include "platform/LastError.h"
#include "platform/Mbr.h"
#include "platform/VolumeParameters.h"
#include "platform/host/cardfat/FatBootSector.h"
#include "platform/host/cardfat/FatFileSystem.h"
#include "platform/host/cardfat/FatFormatter.h"
#include "platform/host/cards/CardVolume.h"
#include "platform/host/description/DeviceFolder.h"

namespace platform::host {

namespace {

constexpr uint32_t kDefaultSectorSize = 512;
constexpr uint32_t kLargestSectorSize = 4096;

// Fixed fields of the volume-parameter reply. Cards are removable disks
// without special functions; the media type is the "default media" value.
constexpr uint8_t kSpecialFunctions = 0;
constexpr uint8_t kDeviceTypeFixedDisk = 5;
constexpr uint32_t kDeviceAttributes = 0;
constexpr uint8_t kMediaType = 0;
constexpr size_t kBpbStart = fatlayout::bs::kBytesPerSector;
// A FAT12/16 BPB ends where its extended fields begin; a FAT32 BPB runs
// up to its own extended fields.
constexpr size_t kBpbEnd16 = fatlayout::bs::kExtended16;
constexpr size_t kBpbEnd32 = fatlayout::bs::kExtended32;

// The usual translation of a disk's size into cylinders, heads and
// sectors per track; cards report made-up figures, flagged as uncertain.
constexpr uint32_t kSectorsPerTrack = 63;
uint32_t HeadsFor(uint64_t bytes) {
  if (bytes <= (504ull << 20)) return 16;
  if (bytes <= (1ull << 30)) return 32;
  if (bytes <= (2ull << 30)) return 64;
  if (bytes <= (4ull << 30)) return 128;
  return 255;
}

bool Fail(uint32_t error) {
  SetLastErrorCode(error);
  return false;
}

// Storage identifier strings travel in the card's 16-bit word order, so a
// reader swaps each byte pair back; odd texts are padded with a space as
// cards pad them.
std::string DeviceOrder(std::string text) {
  if (text.size() % 2) text += ' ';
  for (size_t i = 0; i < text.size(); i += 2) std::swap(text[i], text[i + 1]);
  return text;
}

// The formatter's options for a volume format request on a volume of
// `available` sectors; false when the request names no single FAT type or
// a cluster size that is no whole number of sectors.
[[nodiscard]] bool MakeFormatOptions(const FormatVolumeRequest* request, uint32_t sectorSize, uint64_t available,
                                     FormatOptions* options) {
  *options = FormatOptions{};
  options->volumeSectors = available;
  options->quick = true;
  options->backupFat = true;
  if (!request) {
    options->fatType = FatFormatter::DefaultFatType(available * sectorSize);
    return true;
  }
  const uint32_t flags = request->dwFlags;
  switch (flags & (kFormatFat12 | kFormatFat16 | kFormatFat32)) {
    case kFormatFat12:
      options->fatType = 12;
      break;
    case kFormatFat16:
      options->fatType = 16;
      break;
    case kFormatFat32:
      options->fatType = 32;
      break;
    default:
      return false;
  }
  options->quick = flags & kFormatQuick;
  options->backupFat = flags & kFormatBackupFat;
  if ((flags & kFormatClusterSize) && request->dwClusterBytes != 0) {
    if (request->dwClusterBytes % sectorSize != 0) return false;
    options->sectorsPerCluster = request->dwClusterBytes / sectorSize;
  }
  if ((flags & kFormatVolumeSize) && request->dwVolumeSectors != 0) options->volumeSectors = request->dwVolumeSectors;
  if ((flags & kFormatRootEntries) && request->dwRootEntries != 0) options->rootEntries = request->dwRootEntries;
  return true;
}

}  // namespace

Card::~Card() = default;

std::string Card::ImagePath(const CardDescription& description, const std::string& deviceFolder) {
  return DeviceFolder(deviceFolder).HostPath(description.strImage);
}

std::unique_ptr<Card> Card::Open(const CardDescription& description, const std::string& deviceFolder,
                                 uint32_t oemCodePage, std::string* error) {
  std::unique_ptr<Card> card(new Card);
  card->m_description = description;
  card->m_oemCodePage = oemCodePage;
  const std::string host = ImagePath(description, deviceFolder);
  // A write-protected image or block device is a write-protected card.
  card->m_readOnly = description.bReadOnly || BlockDevice::IsWriteProtected(host);
  card->m_raw = BlockDevice::Open(host, kDefaultSectorSize, 0, 0, card->m_readOnly, error);
  if (!card->m_raw || !card->ReadLayout(error)) return nullptr;
  // Two programs writing one card at once would each overwrite what the
  // other moved. The claim lasts while the card is open, because the
  // folder's driver keeps the FAT and folders it read in memory.
  if (!card->m_raw->Lock(!card->m_readOnly)) {
    *error = fmt::format("'{}' is in use by another program, which must end first", host);
    return nullptr;
  }
  return card;
}

bool Card::ReadLayout(std::string* error) {
  m_hasMbr = false;
  m_volumeFirst = 0;
  m_volumeSectors = m_raw->SectorCount();
  if (m_raw->SectorCount() == 0) {
    *error = fmt::format("'{}' is smaller than one sector", HostPath());
    return false;
  }
  std::vector<uint8_t> sector(m_raw->SectorSize());
  if (!m_raw->Read(0, 1, sector.data())) {
    *error = fmt::format("'{}': cannot read sector 0: {}", HostPath(), ErrorCodeText(LastErrorCode()));
    return false;
  }
  uint32_t sectorSize = kDefaultSectorSize;
  if (Mbr::IsFatBootSector(sector.data(), &sectorSize))
    return sectorSize == SectorSize() || ReopenAs(sectorSize, error);
  m_hasMbr = Mbr::HasPartitionTable(sector.data());
  const auto partition = Mbr::FindFatPartition(sector.data());
  if (!partition) return true;
  m_volumeFirst = partition->firstSector;
  m_volumeSectors = partition->sectorCount;
  // A table counts device sectors; the boot sector it points to tells
  // which size that is.
  for (uint32_t size = kDefaultSectorSize; size <= kLargestSectorSize; size *= 2) {
    auto probe = BlockDevice::Open(HostPath(), size, uint64_t{partition->firstSector} * size, 1, true, nullptr);
    std::vector<uint8_t> boot(size);
    uint32_t found = 0;
    if (probe && probe->Read(0, 1, boot.data()) && Mbr::IsFatBootSector(boot.data(), &found) && found == size)
      return size == SectorSize() || ReopenAs(size, error);
  }
  return true;
}

bool Card::ReopenAs(uint32_t sectorSize, std::string* error) {
  auto raw = BlockDevice::Open(HostPath(), sectorSize, 0, 0, m_readOnly, error);
  if (!raw) return false;
  if (m_volumeSectors == m_raw->SectorCount()) m_volumeSectors = raw->SectorCount();
  m_raw = std::move(raw);
  return true;
}

std::unique_ptr<VolumeDriver> Card::OpenFileSystem(std::string* error) {
  auto window =
      BlockDevice::Open(HostPath(), SectorSize(), m_volumeFirst * SectorSize(), m_volumeSectors, m_readOnly, error);
  if (!window) return nullptr;
  return FatFileSystem::Mount(std::move(window), m_oemCodePage, error);
}

std::unique_ptr<VolumeDriver> Card::MountFolder(std::string* error) {
  error->clear();
  auto folder = std::make_unique<CardVolume>(OpenFileSystem(error));
  m_folder = folder.get();
  return folder;
}

void Card::Unmount() {
  if (m_folder) m_folder->Detach();
}

void Card::GetDiskInfo(DiskInfo* info) const {
  const uint64_t sectors = TotalSectors();
  const uint32_t heads = HeadsFor(sectors * SectorSize());
  info->dwTotalSectors = static_cast<uint32_t>(std::min<uint64_t>(sectors, UINT32_MAX));
  info->dwBytesPerSector = SectorSize();
  info->dwHeads = heads;
  info->dwSectorsPerTrack = kSectorsPerTrack;
  info->dwCylinders = static_cast<uint32_t>(sectors / (uint64_t{heads} * kSectorsPerTrack));
  info->dwFlags = kDiskInfoFlagChsUncertain;
  if (m_hasMbr) info->dwFlags |= kDiskInfoFlagMbr;
  if (m_readOnly) info->dwFlags |= kDiskInfoFlagReadOnly;
}

bool Card::GetStorageId(uint8_t* reply, uint32_t replySize, uint32_t* size) const {
  const std::string manufacturer = DeviceOrder(m_description.strManufacturer);
  const std::string serial = DeviceOrder(m_description.strSerialNumber);
  StorageIdHeader header{};
  uint32_t next = sizeof header;
  if (manufacturer.empty()) {
    header.dwFlags |= kStorageIdManufacturerInvalid;
  } else {
    header.dwManufactureIdOffset = next;
    next += static_cast<uint32_t>(manufacturer.size()) + 1;
  }
  if (serial.empty()) {
    header.dwFlags |= kStorageIdSerialInvalid;
  } else {
    header.dwSerialNumOffset = next;
    next += static_cast<uint32_t>(serial.size()) + 1;
  }
  if (!reply || replySize < next) return Fail(kErrorInsufficientBuffer);
  header.dwSize = next;
  std::memset(reply, 0, next);
  std::memcpy(reply, &header, sizeof header);
  if (header.dwManufactureIdOffset)
    std::memcpy(reply + header.dwManufactureIdOffset, manufacturer.data(), manufacturer.size());
  if (header.dwSerialNumOffset) std::memcpy(reply + header.dwSerialNumOffset, serial.data(), serial.size());
  *size = next;
  return true;
}

bool Card::ReadSectors(uint64_t first, uint32_t count, void* buffer) { return m_raw->Read(first, count, buffer); }

// A written request is on the card for every reader at once, and stays
// there when the program ends abruptly, but not when the power goes: the
// host may hold it back and reorder it. Writers that need an order on the
// medium ask for a flush between the writes (Flush); the device also syncs
// when it closes.
bool Card::WriteSectors(uint64_t first, uint32_t count, const void* buffer) {
  if (m_readOnly) return Fail(kErrorAccessDenied);
  return m_raw->Write(first, count, buffer);
}

bool Card::Flush() { return m_raw->Flush(); }

bool Card::Erase(IDeviceWorkProgress* progress) {
  if (m_readOnly) return Fail(kErrorAccessDenied);
  // The file system would write its caches over the erased card later.
  Unmount();
  if (!ZeroDevice(progress)) return false;
  m_hasMbr = false;
  m_volumeFirst = 0;
  m_volumeSectors = TotalSectors();
  return true;
}

bool Card::ZeroDevice(IDeviceWorkProgress* progress) {
  const int fd = ::open(HostPath().c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return Fail(kErrorAccessDenied);
  struct stat st {};
  bool zeroed = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Dropping the blocks of an image is instant and keeps it sparse.
    zeroed = ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, st.st_size) == 0 ||
             (::ftruncate(fd, 0) == 0 && ::ftruncate(fd, st.st_size) == 0);
  }
  ::close(fd);
  if (zeroed) return true;
  // A block device is written over.
  constexpr uint32_t kChunkBytes = 1 << 20;
  const uint32_t chunk = kChunkBytes / SectorSize();
  const std::vector<uint8_t> zeros(size_t{chunk} * SectorSize());
  if (progress) progress->OnSectorsWritten(0, TotalSectors());
  for (uint64_t sector = 0; sector < TotalSectors(); sector += chunk) {
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(chunk, TotalSectors() - sector));
    if (!m_raw->Write(sector, count, zeros.data())) return false;
    if (progress) progress->OnSectorsWritten(sector + count, TotalSectors());
  }
  return m_raw->Flush();
}

bool Card::ReadBootSector(FatBootSector* boot, std::vector<uint8_t>* sector) {
  if (!m_folder || !m_folder->HasFileSystem()) return Fail(kErrorNotReady);
  sector->assign(SectorSize(), 0);
  if (!m_raw->Read(m_volumeFirst, 1, sector->data())) return false;
  std::string error;
  return FatBootSector::Parse(sector->data(), sector->size(), boot, &error) || Fail(kErrorNotReady);
}

bool Card::GetVolumeParameters(uint8_t* reply) {
  FatBootSector boot;
  std::vector<uint8_t> sector;
  if (!ReadBootSector(&boot, &sector)) return false;
  DiskInfo geometry{};
  GetDiskInfo(&geometry);
  std::memset(reply, 0, kVolumeParametersSize);
  reply[volumeparams::kSpecialFunctions] = kSpecialFunctions;
  reply[volumeparams::kDeviceType] = kDeviceTypeFixedDisk;
  fatlayout::Put32(reply + volumeparams::kDeviceAttributes, kDeviceAttributes);
  fatlayout::Put32(reply + volumeparams::kCylinders, geometry.dwCylinders);
  reply[volumeparams::kMediaType] = kMediaType;
  const size_t end = boot.fatType == 32 ? kBpbEnd32 : kBpbEnd16;
  std::memcpy(reply + volumeparams::kBpb, sector.data() + kBpbStart, end - kBpbStart);
  return true;
}

bool Card::GetFreeSpace(uint32_t* words) {
  FatBootSector boot;
  std::vector<uint8_t> sector;
  if (!ReadBootSector(&boot, &sector)) return false;
  uint64_t totalBytes = 0, freeBytes = 0;
  if (!m_folder->GetFreeSpace(&totalBytes, &freeBytes)) return false;
  words[0] = boot.sectorsPerCluster;
  words[1] = boot.bytesPerSector;
  words[2] = static_cast<uint32_t>(freeBytes / boot.ClusterBytes());
  words[3] = boot.clusterCount;
  return true;
}

bool Card::PlanFormat(const FormatVolumeRequest* request, FormatPlan* plan, std::string* error) const {
  // A card without a FAT partition in its table is formatted whole.
  plan->wholeDevice = !m_hasMbr || m_volumeFirst == 0 || (request && (request->dwFlags & kFormatDisk));
  plan->firstSector = plan->wholeDevice ? 0 : m_volumeFirst;
  const uint64_t available = plan->wholeDevice ? TotalSectors() : m_volumeSectors;
  if (!MakeFormatOptions(request, SectorSize(), available, &plan->options)) {
    *error = "the request names no single FAT type, or a cluster size that is no whole number of sectors";
    return Fail(kErrorInvalidParameter);
  }
  plan->options.hiddenSectors = static_cast<uint32_t>(plan->firstSector);
  // A layout the card cannot hold is not something to try again with the
  // same parameters.
  return FatFormatter::Plan(plan->options, SectorSize(), available, &plan->layout, error) || Fail(kErrorNotSupported);
}

bool Card::FormatVolume(const FormatVolumeRequest* request, IDeviceWorkProgress* progress) {
  if (!m_folder) return Fail(kErrorNotReady);
  if (m_readOnly) return Fail(kErrorAccessDenied);
  FormatPlan plan;
  std::string error;
  if (!PlanFormat(request, &plan, &error)) return false;

  // The old file system must not write its caches over the new one.
  Unmount();
  auto window = BlockDevice::Open(HostPath(), SectorSize(), plan.firstSector * SectorSize(),
                                  plan.options.volumeSectors, false, &error);
  if (!window || !FatFormatter::Format(*window, plan.options, &error, progress)) {
    const uint32_t code = LastErrorCode();
    // The format's error is the one to tell; a card whose old file system
    // no longer mounts stays without one, as after a failed format.
    std::string ignored;
    (void)AttachFileSystem(&ignored);
    return Fail(code);
  }
  window.reset();
  if (plan.wholeDevice) {
    m_hasMbr = false;
    m_volumeSectors = TotalSectors();
  } else if (!UpdatePartitionType(plan.options.fatType, plan.options.volumeSectors)) {
    return false;
  }
  m_volumeFirst = plan.firstSector;
  return AttachFileSystem(&error) || Fail(kErrorGenFailure);
}

bool Card::AttachFileSystem(std::string* error) {
  auto fileSystem = OpenFileSystem(error);
  if (!fileSystem) return false;
  m_folder->Attach(std::move(fileSystem));
  return true;
}

bool Card::UpdatePartitionType(uint32_t fatBits, uint64_t volumeSectors) {
  std::vector<uint8_t> sector(SectorSize());
  if (!m_raw->Read(0, 1, sector.data())) return false;
  const auto partition = Mbr::FindFatPartition(sector.data());
  if (!partition) return true;
  const uint8_t type = Mbr::TypeFor(fatBits, static_cast<uint32_t>(volumeSectors), Mbr::IsLbaType(partition->type));
  if (type == partition->type) return true;
  Mbr::SetType(sector.data(), partition->index, type);
  return m_raw->Write(0, 1, sector.data()) && m_raw->Flush();
}

}  // namespace platform::host
