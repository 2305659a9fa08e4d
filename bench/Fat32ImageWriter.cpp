/*
 * Writes a FAT32 image holding a regular tree of folders and files, with some files deliberately
 * split. Write walks the tree while a DirBuilder collects each folder's entries and the Writer
 * hands out clusters in rising order, keeping the FAT in memory. A folder's clusters are allocated
 * before its children, since their ".." entries and its own "." need its number, but its entries
 * are written after them, once their first clusters are known. Finish must come last, because the
 * FAT copies and the free count reflect every allocation made before it.
 */
#include "bench/Fat32ImageWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "platform/FatLayout.h"

namespace {

using namespace platform::fatlayout;

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kSecPerClus = 8;
constexpr uint32_t kClusterSize = kSectorSize * kSecPerClus;
constexpr uint32_t kReserved = 32;
constexpr uint32_t kNumFATs = 2;
constexpr uint32_t kRootCluster = 2;
constexpr uint32_t kFsInfoSector = 1;
constexpr uint32_t kBackupBootSector = 6;
constexpr uint32_t kEndOfChain = EndOfChainMark(32);
constexpr uint8_t kMedia = 0xF8;
constexpr uint16_t kDate = (44 << 9) | (6 << 5) | 15;  // 2024-06-15
// Hours start at bit 11, minutes at bit 5 and two-second units at bit 0, so this is 12:30:00.
constexpr uint16_t kTime = (12 << 11) | (30 << 5);
constexpr const char* kLabel = "BENCH      ";

// A directory being built: its entries, laid out into clusters later.
class DirBuilder {
 public:
  // name11 must hold the full 11 blank-padded characters without a dot, as that many bytes are
  // copied. The cluster number is split over two fields: 0x12345 is stored as high 1 and low
  // 0x2345.
  void AddShort(const std::string& name11, uint8_t attributes, uint32_t cluster, uint32_t size) {
    uint8_t e[dir::kEntrySize] = {};
    std::memcpy(e + dir::kName, name11.data(), dir::kNameLength);
    e[dir::kAttributes] = attributes;
    Put16(e + dir::kCreateTime, kTime);
    Put16(e + dir::kCreateDate, kDate);
    Put16(e + dir::kAccessDate, kDate);
    Put16(e + dir::kClusterHigh, cluster >> 16);
    Put16(e + dir::kWriteTime, kTime);
    Put16(e + dir::kWriteDate, kDate);
    Put16(e + dir::kClusterLow, cluster & 0xFFFF);
    Put32(e + dir::kFileSize, size);
    m_bytes.insert(m_bytes.end(), e, e + dir::kEntrySize);
  }

  // Long entries (ASCII names only), then the short entry.
  void Add(const std::string& longName, const std::string& name11, uint8_t attributes, uint32_t cluster,
           uint32_t size) {
    // Each long entry carries the checksum of the short name, which ties it to the short entry
    // that follows.
    const uint8_t sum = dir::ShortNameChecksum(reinterpret_cast<const uint8_t*>(name11.data()));
    // Rounds up to whole slots of 13 characters: "File number 000123.dat" has 22, so (22 + 12) /
    // 13 = 2 long entries. With the short one that makes 3, the factor Write uses to size folders
    // beforehand. Names longer than 26 characters would break that sizing.
    const uint32_t count =
        static_cast<uint32_t>((longName.size() + dir::kLfnCharsPerSlot - 1) / dir::kLfnCharsPerSlot);
    // Long entries are stored last part first, and the one stored first carries the end flag.
    for (uint32_t ord = count; ord >= 1; --ord) {
      uint8_t e[dir::kEntrySize] = {};
      e[dir::kLfnOrder] = static_cast<uint8_t>(ord | (ord == count ? dir::kLfnLastFlag : 0));
      e[dir::kAttributes] = dir::kAttrLongName;
      e[dir::kLfnChecksum] = sum;
      for (uint32_t i = 0; i < dir::kLfnCharsPerSlot; ++i) {
        const size_t at = (ord - 1) * dir::kLfnCharsPerSlot + i;
        // One end mark follows the name, then padding. For 22 characters the second slot holds 9
        // characters, the mark and 3 paddings; a name that fills its slots exactly gets neither.
        const uint32_t ch = at < longName.size()    ? static_cast<uint8_t>(longName[at])
                            : at == longName.size() ? dir::kLfnNameEnd
                                                    : dir::kLfnPadding;
        Put16(e + dir::kLfnCharOffsets[i], ch);
      }
      m_bytes.insert(m_bytes.end(), e, e + dir::kEntrySize);
    }
    AddShort(name11, attributes, cluster, size);
  }

  // Adding a whole cluster before dividing leaves room for a zero entry that ends the directory:
  // 4064 bytes need 1 cluster, but 4096 need 2. Write sizes its allocations with the same formula,
  // and the two must agree or WriteDir would run into the next chain.
  uint32_t Clusters() const { return static_cast<uint32_t>((m_bytes.size() + kClusterSize) / kClusterSize); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  std::vector<uint8_t> m_bytes;
};

class Writer {
 public:
  Writer(int fd, uint32_t totalSectors) : m_fd(fd), m_totalSectors(totalSectors) {
    // FAT size from the cluster count it must describe.
    const uint32_t approxClusters = (totalSectors - kReserved) / kSecPerClus;
    // The estimate ignores the space the FATs take, so the table comes out slightly large rather
    // than too small. For 1 GB, 2,097,152 sectors give 262,140 clusters and 2048 FAT sectors; data
    // then starts at sector 4128, leaving 261,628 clusters.
    m_fatSectors = ((approxClusters + 2) * 4 + kSectorSize - 1) / kSectorSize;
    m_firstData = kReserved + kNumFATs * m_fatSectors;
    m_clusters = (totalSectors - m_firstData) / kSecPerClus;
    m_fat.assign(m_clusters + 2, 0);
    // Entries 0 and 1 are reserved and describe no cluster, which is why the table has two extra
    // entries and data clusters start at 2.
    m_fat[0] = MediaEntry(32, kMedia);
    m_fat[1] = EndOfChainMark(32);
  }

  uint32_t Allocate(uint32_t count) {
    const uint32_t first = m_next;
    // Links a consecutive run: 3 clusters from 10 give 10 to 11, 11 to 12 and an end mark in 12,
    // and the next run starts at 13.
    for (uint32_t i = 0; i < count; ++i) m_fat[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
    m_next += count;
    return first;
  }

  // Two pieces with one free cluster between them.
  uint32_t AllocateInPieces(uint32_t count) {
    const uint32_t first = Allocate(count / 2);
    // Replaces the first piece's end mark with a link over the gap. For 9 clusters from 100, the
    // first piece is 100 to 103, entry 103 points to 105, 104 stays free and the second piece is
    // 105 to 109. The count must be at least 2, or this would overwrite the end of the previous
    // chain.
    m_fat[m_next - 1] = m_next + 1;
    ++m_next;
    Allocate(count - count / 2);
    return first;
  }

  // Fills the chain from first with bytes that differ from file to file.
  bool WriteChain(uint32_t first, uint32_t seed) {
    std::vector<uint8_t> data(kClusterSize);
    // Follows the FAT instead of counting upwards, so files in two pieces are filled correctly
    // too.
    for (uint32_t c = first; c != kEndOfChain; c = m_fat[c]) {
      for (size_t i = 0; i < data.size(); i += 4) Put32(&data[i], seed * 2654435761u + c + static_cast<uint32_t>(i));
      if (!WriteAt(ClusterOffset(c), data.data(), data.size())) return false;
    }
    return true;
  }

  // Writes the folder in one go, which relies on its clusters being consecutive; folders are
  // allocated with Allocate and not in pieces. The zero fill supplies the end entry.
  bool WriteDir(uint32_t firstCluster, const DirBuilder& dir) {
    std::vector<uint8_t> bytes = dir.Bytes();
    bytes.resize(static_cast<size_t>(dir.Clusters()) * kClusterSize, 0);
    return WriteAt(ClusterOffset(firstCluster), bytes.data(), bytes.size());
  }

  bool Finish() {
    std::vector<uint8_t> boot(kSectorSize, 0);
    uint8_t* b = boot.data();
    b[bs::kJump] = 0xEB, b[bs::kJump + 1] = 0x58, b[bs::kJump + 2] = 0x90;
    std::memcpy(b + bs::kOemName, "KLEMBNCH", bs::kOemNameLength);
    Put16(b + bs::kBytesPerSector, kSectorSize);
    b[bs::kSectorsPerCluster] = kSecPerClus;
    Put16(b + bs::kReservedSectors, kReserved);
    b[bs::kNumFats] = kNumFATs;
    b[bs::kMedia] = kMedia;
    Put16(b + bs::kSectorsPerTrack, 63);
    Put16(b + bs::kHeads, 255);
    // The 16-bit total, the 16-bit FAT size and the root entry count stay 0, as FAT32 requires;
    // the 32-bit fields hold the real values.
    Put32(b + bs::kTotalSectors32, m_totalSectors);
    Put32(b + bs::kFatSize32, m_fatSectors);
    Put32(b + bs::kRootCluster, kRootCluster);
    Put16(b + bs::kFsInfoSector, kFsInfoSector);
    Put16(b + bs::kBackupBootSector, kBackupBootSector);
    uint8_t* ext = b + bs::kExtended32;
    ext[bs::kDriveNumber] = 0x80;
    ext[bs::kBootSignature] = bs::kExtendedBootSignature;
    Put32(ext + bs::kVolumeId, 0x4B4C454D);
    std::memcpy(ext + bs::kVolumeLabel, kLabel, bs::kLabelLength);
    std::memcpy(ext + bs::kFsType, "FAT32   ", bs::kFsTypeLength);
    b[bs::kSignature] = bs::kSignature0, b[bs::kSignature + 1] = bs::kSignature1;
    std::vector<uint8_t> info(kSectorSize, 0);
    Put32(info.data() + fsinfo::kLeadSignature, fsinfo::kLeadValue);
    Put32(info.data() + fsinfo::kStructSignature, fsinfo::kStructValue);
    // Skips the two reserved entries. The gaps left inside split files are counted as free.
    Put32(info.data() + fsinfo::kFreeCount, static_cast<uint32_t>(std::count(m_fat.begin() + 2, m_fat.end(), 0u)));
    Put32(info.data() + fsinfo::kNextFree, m_next);
    Put32(info.data() + fsinfo::kTrailSignature, fsinfo::kTrailValue);
    std::vector<uint8_t> fat(static_cast<size_t>(m_fatSectors) * kSectorSize, 0);
    // Entries are copied in host byte order, which has to be little-endian to match the disk
    // format.
    std::memcpy(fat.data(), m_fat.data(), m_fat.size() * 4);
    // The backup pair keeps the same spacing as the first: boot sector at 6, its information
    // sector at 7.
    bool ok = WriteAt(0, boot.data(), kSectorSize) &&
              WriteAt(kBackupBootSector * kSectorSize, boot.data(), kSectorSize) &&
              WriteAt(kFsInfoSector * kSectorSize, info.data(), kSectorSize) &&
              WriteAt((kBackupBootSector + kFsInfoSector) * kSectorSize, info.data(), kSectorSize);
    for (uint32_t copy = 0; ok && copy < kNumFATs; ++copy) {
      ok = WriteAt((uint64_t{kReserved} + uint64_t{copy} * m_fatSectors) * kSectorSize, fat.data(), fat.size());
    }
    return ok;
  }

 private:
  uint64_t ClusterOffset(uint32_t cluster) const {
    // Cluster 2 is the first in the data area. Widening before the multiplication keeps offsets
    // beyond 4 GB from wrapping.
    return (uint64_t{m_firstData} + uint64_t{cluster - 2} * kSecPerClus) * kSectorSize;
  }
  bool WriteAt(uint64_t offset, const void* data, size_t size) {
    // A short write counts as a failure.
    return pwrite(m_fd, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  }

  int m_fd;
  uint32_t m_totalSectors;
  uint32_t m_fatSectors = 0;
  uint32_t m_firstData = 0;
  uint32_t m_clusters = 0;
  uint32_t m_next = kRootCluster;
  std::vector<uint32_t> m_fat;
};

// Prefix, seven digits and a padded extension make the 11 characters AddShort copies: 'F', 42 and
// "DAT" give "F0000042DAT". Numbers from 10,000,000 up would be too long.
std::string ShortName(char prefix, uint32_t number, const char* ext) {
  return fmt::format("{}{:07d}{:<3}", prefix, number, ext);
}

}  // namespace

bool Fat32ImageWriter::Write(const std::string& path, const Shape& shape, std::string* error) {
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  // Sets the full size at once; parts not written later read as zeros, including file contents
  // when bWriteData is off.
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(shape.qwBytes)) != 0) {
    *error = "cannot create " + path;
    if (fd >= 0) close(fd);
    return false;
  }
  Writer writer(fd, static_cast<uint32_t>(shape.qwBytes / kSectorSize));
  DirBuilder root;
  const uint32_t rootEntries = 1 + shape.dwTopFolders * 3;  // the label, then the folders
  // The root has to be the first allocation, since the boot sector names cluster 2 as its start
  // and m_next begins there.
  const uint32_t rootCluster = writer.Allocate((rootEntries * dir::kEntrySize + kClusterSize) / kClusterSize);
  root.AddShort(kLabel, dir::kAttrVolumeLabel, 0, 0);
  bool ok = true;
  uint32_t fileNumber = 0;
  for (uint32_t t = 0; ok && t < shape.dwTopFolders; ++t) {
    DirBuilder top;
    const uint32_t topCluster =
        writer.Allocate(((shape.dwSubFolders * 3 + 2) * dir::kEntrySize + kClusterSize) / kClusterSize);
    top.AddShort(".          ", dir::kAttrDirectory, topCluster, 0);
    // A parent that is the root is recorded as cluster 0 by FAT convention, not as its real
    // cluster 2.
    top.AddShort("..         ", dir::kAttrDirectory, 0, 0);
    for (uint32_t s = 0; ok && s < shape.dwSubFolders; ++s) {
      DirBuilder sub;
      const uint32_t subCluster =
          writer.Allocate(((shape.dwFilesPerFolder * 3 + 2) * dir::kEntrySize + kClusterSize) / kClusterSize);
      sub.AddShort(".          ", dir::kAttrDirectory, subCluster, 0);
      sub.AddShort("..         ", dir::kAttrDirectory, topCluster, 0);
      for (uint32_t f = 0; ok && f < shape.dwFilesPerFolder; ++f, ++fileNumber) {
        // Numbers run on across folders, so with dwFragmentEvery at 3 files 0, 3, 6 and so on are
        // split; 0 turns splitting off.
        const bool bInPieces = shape.dwFragmentEvery && shape.dwFileClusters > 1 && fileNumber % shape.dwFragmentEvery == 0;
        const uint32_t first = bInPieces ? writer.AllocateInPieces(shape.dwFileClusters) : writer.Allocate(shape.dwFileClusters);
        ok = !shape.bWriteData || writer.WriteChain(first, fileNumber);
        sub.Add(fmt::format("File number {:06d}.dat", fileNumber), ShortName('F', fileNumber, "DAT"), dir::kAttrArchive,
                first, shape.dwFileClusters * kClusterSize);
      }
      ok = writer.WriteDir(subCluster, sub);
      top.Add(fmt::format("Subfolder {:04d}", s), ShortName('S', s, ""), dir::kAttrDirectory, subCluster, 0);
    }
    ok = ok && writer.WriteDir(topCluster, top);
    root.Add(fmt::format("Top folder {:03d}", t), ShortName('T', t, ""), dir::kAttrDirectory, topCluster, 0);
  }
  ok = ok && writer.WriteDir(rootCluster, root) && writer.Finish();
  // Closing can report a write error that was delayed, so its result counts too.
  if (close(fd) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}
