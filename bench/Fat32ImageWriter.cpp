#include "bench/Fat32ImageWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace {

constexpr uint32_t kSectorSize = 512;
constexpr uint32_t kSecPerClus = 8;
constexpr uint32_t kClusterSize = kSectorSize * kSecPerClus;
constexpr uint32_t kReserved = 32;
constexpr uint32_t kNumFATs = 2;
constexpr uint32_t kRootCluster = 2;
constexpr uint32_t kEntrySize = 32;
constexpr uint32_t kEndOfChain = 0x0FFFFFFF;
constexpr uint16_t kDate = (44 << 9) | (6 << 5) | 15;  // 2024-06-15
constexpr uint16_t kTime = (12 << 11) | (30 << 5);
constexpr uint8_t kAttrVolumeId = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint32_t kCharsPerLongEntry = 13;
constexpr const char* kLabel = "BENCH      ";

void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

uint8_t ChkSum(const uint8_t* name) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) ? 0x80 : 0) + (sum >> 1) + name[i]);
  return sum;
}

// A directory being built: its entries, laid out into clusters later.
class DirBuilder {
 public:
  void AddShort(const std::string& name11, uint8_t attributes, uint32_t cluster, uint32_t size) {
    uint8_t e[kEntrySize] = {};
    std::memcpy(e, name11.data(), 11);
    e[11] = attributes;
    Put16(e + 14, kTime);
    Put16(e + 16, kDate);
    Put16(e + 18, kDate);
    Put16(e + 20, cluster >> 16);
    Put16(e + 22, kTime);
    Put16(e + 24, kDate);
    Put16(e + 26, cluster & 0xFFFF);
    Put32(e + 28, size);
    m_bytes.insert(m_bytes.end(), e, e + kEntrySize);
  }

  // Long entries (ASCII names only), then the short entry.
  void Add(const std::string& longName, const std::string& name11, uint8_t attributes, uint32_t cluster,
           uint32_t size) {
    const uint8_t sum = ChkSum(reinterpret_cast<const uint8_t*>(name11.data()));
    const uint32_t count = static_cast<uint32_t>((longName.size() + kCharsPerLongEntry - 1) / kCharsPerLongEntry);
    static constexpr int kCharOffsets[kCharsPerLongEntry] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (uint32_t ord = count; ord >= 1; --ord) {
      uint8_t e[kEntrySize] = {};
      e[0] = static_cast<uint8_t>(ord | (ord == count ? 0x40 : 0));
      e[11] = kAttrLongName;
      e[13] = sum;
      for (uint32_t i = 0; i < kCharsPerLongEntry; ++i) {
        const size_t at = (ord - 1) * kCharsPerLongEntry + i;
        const uint32_t ch = at < longName.size() ? static_cast<uint8_t>(longName[at]) : at == longName.size() ? 0 : 0xFFFF;
        Put16(e + kCharOffsets[i], ch);
      }
      m_bytes.insert(m_bytes.end(), e, e + kEntrySize);
    }
    AddShort(name11, attributes, cluster, size);
  }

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
    m_fatSectors = ((approxClusters + 2) * 4 + kSectorSize - 1) / kSectorSize;
    m_firstData = kReserved + kNumFATs * m_fatSectors;
    m_clusters = (totalSectors - m_firstData) / kSecPerClus;
    m_fat.assign(m_clusters + 2, 0);
    m_fat[0] = 0x0FFFFFF8;
    m_fat[1] = 0x0FFFFFFF;
  }

  uint32_t Allocate(uint32_t count) {
    const uint32_t first = m_next;
    for (uint32_t i = 0; i < count; ++i) m_fat[first + i] = i + 1 < count ? first + i + 1 : kEndOfChain;
    m_next += count;
    return first;
  }

  // Two pieces with one free cluster between them.
  uint32_t AllocateInPieces(uint32_t count) {
    const uint32_t first = Allocate(count / 2);
    m_fat[m_next - 1] = m_next + 1;
    ++m_next;
    Allocate(count - count / 2);
    return first;
  }

  // Fills the chain from first with bytes that differ from file to file.
  bool WriteChain(uint32_t first, uint32_t seed) {
    std::vector<uint8_t> data(kClusterSize);
    for (uint32_t c = first; c != kEndOfChain; c = m_fat[c]) {
      for (size_t i = 0; i < data.size(); i += 4) Put32(&data[i], seed * 2654435761u + c + static_cast<uint32_t>(i));
      if (!WriteAt(ClusterOffset(c), data.data(), data.size())) return false;
    }
    return true;
  }

  bool WriteDir(uint32_t firstCluster, const DirBuilder& dir) {
    std::vector<uint8_t> bytes = dir.Bytes();
    bytes.resize(static_cast<size_t>(dir.Clusters()) * kClusterSize, 0);
    return WriteAt(ClusterOffset(firstCluster), bytes.data(), bytes.size());
  }

  bool Finish() {
    std::vector<uint8_t> boot(kSectorSize, 0);
    uint8_t* b = boot.data();
    b[0] = 0xEB, b[1] = 0x58, b[2] = 0x90;
    std::memcpy(b + 3, "KLEMBNCH", 8);
    Put16(b + 11, kSectorSize);
    b[13] = kSecPerClus;
    Put16(b + 14, kReserved);
    b[16] = kNumFATs;
    b[21] = 0xF8;
    Put16(b + 24, 63);
    Put16(b + 26, 255);
    Put32(b + 32, m_totalSectors);
    Put32(b + 36, m_fatSectors);
    Put32(b + 44, kRootCluster);
    Put16(b + 48, 1);
    Put16(b + 50, 6);
    b[64] = 0x80;
    b[66] = 0x29;
    Put32(b + 67, 0x4B4C454D);
    std::memcpy(b + 71, kLabel, 11);
    std::memcpy(b + 82, "FAT32   ", 8);
    b[510] = 0x55, b[511] = 0xAA;
    std::vector<uint8_t> info(kSectorSize, 0);
    Put32(info.data(), 0x41615252);
    Put32(info.data() + 484, 0x61417272);
    Put32(info.data() + 488, static_cast<uint32_t>(std::count(m_fat.begin() + 2, m_fat.end(), 0u)));
    Put32(info.data() + 492, m_next);
    Put32(info.data() + 508, 0xAA550000);
    std::vector<uint8_t> fat(static_cast<size_t>(m_fatSectors) * kSectorSize, 0);
    std::memcpy(fat.data(), m_fat.data(), m_fat.size() * 4);
    bool ok = WriteAt(0, boot.data(), kSectorSize) && WriteAt(6 * kSectorSize, boot.data(), kSectorSize) &&
              WriteAt(kSectorSize, info.data(), kSectorSize) && WriteAt(7 * kSectorSize, info.data(), kSectorSize);
    for (uint32_t copy = 0; ok && copy < kNumFATs; ++copy) {
      ok = WriteAt((uint64_t{kReserved} + uint64_t{copy} * m_fatSectors) * kSectorSize, fat.data(), fat.size());
    }
    return ok;
  }

 private:
  uint64_t ClusterOffset(uint32_t cluster) const {
    return (uint64_t{m_firstData} + uint64_t{cluster - 2} * kSecPerClus) * kSectorSize;
  }
  bool WriteAt(uint64_t offset, const void* data, size_t size) {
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

std::string ShortName(char prefix, uint32_t number, const char* ext) {
  return fmt::format("{}{:07d}{:<3}", prefix, number, ext);
}

}  // namespace

bool Fat32ImageWriter::Write(const std::string& path, const Shape& shape, std::string* error) {
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(shape.qwBytes)) != 0) {
    *error = "cannot create " + path;
    if (fd >= 0) close(fd);
    return false;
  }
  Writer writer(fd, static_cast<uint32_t>(shape.qwBytes / kSectorSize));
  DirBuilder root;
  const uint32_t rootEntries = 1 + shape.dwTopFolders * 3;  // the label, then the folders
  const uint32_t rootCluster = writer.Allocate((rootEntries * kEntrySize + kClusterSize) / kClusterSize);
  root.AddShort(kLabel, kAttrVolumeId, 0, 0);
  bool ok = true;
  uint32_t fileNumber = 0;
  for (uint32_t t = 0; ok && t < shape.dwTopFolders; ++t) {
    DirBuilder top;
    const uint32_t topCluster = writer.Allocate(((shape.dwSubFolders * 3 + 2) * kEntrySize + kClusterSize) / kClusterSize);
    top.AddShort(".          ", kAttrDirectory, topCluster, 0);
    top.AddShort("..         ", kAttrDirectory, 0, 0);
    for (uint32_t s = 0; ok && s < shape.dwSubFolders; ++s) {
      DirBuilder sub;
      const uint32_t subCluster =
          writer.Allocate(((shape.dwFilesPerFolder * 3 + 2) * kEntrySize + kClusterSize) / kClusterSize);
      sub.AddShort(".          ", kAttrDirectory, subCluster, 0);
      sub.AddShort("..         ", kAttrDirectory, topCluster, 0);
      for (uint32_t f = 0; ok && f < shape.dwFilesPerFolder; ++f, ++fileNumber) {
        const bool bInPieces = shape.dwFragmentEvery && shape.dwFileClusters > 1 && fileNumber % shape.dwFragmentEvery == 0;
        const uint32_t first = bInPieces ? writer.AllocateInPieces(shape.dwFileClusters) : writer.Allocate(shape.dwFileClusters);
        ok = !shape.bWriteData || writer.WriteChain(first, fileNumber);
        sub.Add(fmt::format("File number {:06d}.dat", fileNumber), ShortName('F', fileNumber, "DAT"), kAttrArchive,
                first, shape.dwFileClusters * kClusterSize);
      }
      ok = writer.WriteDir(subCluster, sub);
      top.Add(fmt::format("Subfolder {:04d}", s), ShortName('S', s, ""), kAttrDirectory, subCluster, 0);
    }
    ok = ok && writer.WriteDir(topCluster, top);
    root.Add(fmt::format("Top folder {:03d}", t), ShortName('T', t, ""), kAttrDirectory, topCluster, 0);
  }
  ok = ok && writer.WriteDir(rootCluster, root) && writer.Finish();
  if (close(fd) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}
