#include "fuzz/MemoryCard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fat/FATHelper.h"
#include "platform/FatBootCheck.h"
#include "platform/Mbr.h"
#include "platform/SectorDevice.h"

namespace {

// The card's bytes up to the last one an input or a write set; the rest,
// up to g_cardBytes, reads as zeros.
std::vector<uint8_t> g_bytes;
uint64_t g_cardBytes = MemoryCard::kSectorSize;

// The sectors of the volume a usable boot sector at this place describes.
uint64_t VolumeSectorsAt(const uint8_t* data, size_t size, size_t sector) {
  const size_t at = sector * MemoryCard::kSectorSize;
  if (size < at + MemoryCard::kSectorSize) return 0;
  platform::fatlayout::BootLayout layout;
  return platform::fatlayout::CheckBootSector(data + at, &layout) == 0 ? layout.totalSectors : 0;
}

// A card as large as the volume that its boot sector (or, on FAT32, the
// backup of it) describes, or as the FAT partition its table names; never
// smaller than the input or larger than kCardBytes. A card whose layout
// claims nothing holds just the input, so that the engine's search for a
// boot sector does not run through megabytes of zeros for every input that
// has none.
uint64_t CardBytesFor(const uint8_t* data, size_t size) {
  constexpr size_t kBackupBootSector = 6;
  const uint64_t sector = MemoryCard::kSectorSize;
  uint64_t sectors = std::max<uint64_t>((size + sector - 1) / sector, 1);
  sectors = std::max({sectors, VolumeSectorsAt(data, size, 0), VolumeSectorsAt(data, size, kBackupBootSector)});
  if (size >= platform::Mbr::kSize) {
    if (const auto partition = platform::Mbr::FindFatPartition(data))
      sectors = std::max<uint64_t>(sectors, uint64_t{partition->firstSector} + partition->sectorCount);
  }
  return std::min(sectors * sector, MemoryCard::kCardBytes);
}

// The device is the fuzz harness, not the code under test: it is left out
// of the coverage and sanitizer instrumentation, so the engine's scans of
// thousands of sectors cost what the engine does with them. Only clang
// instruments for coverage; GCC knows no such attribute to leave out.
#if defined(__clang__)
#define KLEMMICK_HARNESS __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define KLEMMICK_HARNESS __attribute__((no_sanitize("address", "undefined")))
#endif

class MemorySectorDevice : public platform::ISectorDevice {
 public:
  uint32_t SectorSize() const override { return MemoryCard::kSectorSize; }
  uint32_t SectorCount() const override { return static_cast<uint32_t>(g_cardBytes / MemoryCard::kSectorSize); }
  bool ReadOnly() const override { return false; }
  KLEMMICK_HARNESS bool ReadSectors(uint32_t first, uint32_t count, void* buffer) override {
    uint64_t at = 0, size = 0;
    if (!Range(first, count, &at, &size)) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint64_t held = at < g_bytes.size() ? std::min<uint64_t>(size, g_bytes.size() - at) : 0;
    if (held) std::memcpy(out, g_bytes.data() + at, held);
    std::memset(out + held, 0, size - held);
    return true;
  }
  KLEMMICK_HARNESS bool WriteSectors(uint32_t first, uint32_t count, const void* data) override {
    uint64_t at = 0, size = 0;
    if (!Range(first, count, &at, &size)) return false;
    if (g_bytes.size() < at + size) g_bytes.resize(at + size);
    std::memcpy(g_bytes.data() + at, data, size);
    return true;
  }
  bool Flush() override { return true; }
  void KeepAwake() override {}
  bool Close() override { return true; }

 private:
  KLEMMICK_HARNESS bool Range(uint32_t first, uint32_t count, uint64_t* at, uint64_t* size) const {
    if (uint64_t{first} + count > SectorCount()) return false;
    *at = uint64_t{first} * MemoryCard::kSectorSize;
    *size = uint64_t{count} * MemoryCard::kSectorSize;
    return true;
  }
};

std::unique_ptr<platform::ISectorDevice> BindMemoryCard(std::string_view resource) {
  if (resource != MemoryCard::kRawName) return nullptr;
  return std::make_unique<MemorySectorDevice>();
}

// The engine's caches as the input's size picks them: the whole FAT, the
// FAT read on demand, a few FAT sectors in slots, or no caches at all, so
// that each cache reads fuzzed FATs (and only some inputs pay for a copy
// of the whole FAT).
void PickCaches(size_t size) {
  constexpr uint32_t kFewSectors = 16;
  FATSETTINGS settings;
  switch (size % 4) {
    case 1: settings.m_bFATCacheIsReadOnDemand = true; break;
    case 2:
      settings.m_bFATCacheIsDynamic = true;
      settings.m_dwFATCacheInitialSize = kFewSectors;
      break;
    case 3: settings.m_bCacheFAT = settings.m_bCacheClusters = false; break;
    default: break;
  }
  CFATHelper::Reset(settings);
}

[[noreturn]] void Die(const char* what) {
  std::perror(what);
  std::abort();
}

}  // namespace

MemoryCard::MemoryCard() {
  m_memoryFile = ::memfd_create("klemmick-fuzz-card", MFD_CLOEXEC);
  if (m_memoryFile < 0) Die("memfd_create");
  m_imagePath = "/proc/self/fd/" + std::to_string(m_memoryFile);
  CFATHelper::SetDeviceBinder(&BindMemoryCard);
}

void MemoryCard::LoadForEngine(const uint8_t* data, size_t size) {
  PickCaches(size);
  g_cardBytes = CardBytesFor(data, size);
  g_bytes.assign(data, data + std::min<uint64_t>(size, g_cardBytes));
}

std::unique_ptr<platform::host::Card> MemoryCard::OpenForDriver(const uint8_t* data, size_t size) {
  const uint64_t cardBytes = CardBytesFor(data, size);
  size = static_cast<size_t>(std::min<uint64_t>(size, cardBytes));
  // Emptied first, so nothing of the last input stays behind this one.
  if (::ftruncate(m_memoryFile, 0) != 0 || ::pwrite(m_memoryFile, data, size, 0) != static_cast<ssize_t>(size) ||
      ::ftruncate(m_memoryFile, static_cast<off_t>(cardBytes)) != 0)
    Die("memory card");
  platform::host::CardDescription description;
  description.strImage = m_imagePath;
  description.strRawName = kRawName;
  description.bReadOnly = true;
  std::string error;
  return platform::host::Card::Open(description, "", platform::host::DeviceDescription().dwOemCodePage, &error);
}
