#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "defrag/FATDefrag.h"
#include "fat/FATHelper.h"
#include "tests/FatImageTools.h"
#include "tests/fat/FatTestCard.h"

// A card made by mkfs.fat and filled by mtools so that files and folders
// lie in pieces: small files are written and every other one deleted,
// then larger files fill the holes; two folders grow in turns. Long
// names, nested folders and read-only, hidden and system files included.
struct CardLayout {
  const char* name;
  uint32_t kilobytes;
  const char* mkfs;
  bool partition;
};

// Everything a defragmentation must keep: the listing as mdir shows it
// (names, sizes, times, free space), the attributes and every file's bytes.
struct CardSnapshot {
  std::string listing;
  std::string attributes;
  std::map<std::string, std::string> files;
  bool operator==(const CardSnapshot&) const = default;
};

class FragmentedCard {
 public:
  explicit FragmentedCard(const CardLayout& layout) {
    m_card.MakeImage(layout.kilobytes, layout.mkfs, layout.partition);
  }

  FatTestCard& Card() { return m_card; }

  // Folders and files in pieces; with bNearlyFull a filler file leaves
  // too little room for the largest of them.
  void Fill(bool bNearlyFull = false) {
    m_card.Mtools("mmd", "::/Deep ::/Deep/Level2 ::/Deep/Level2/Level3 ::/Mail ::/Mail/Inbox ::/Mail/Sent "
                         "::/Mail/Inbox/Archive");
    Put("::/Mail/Inbox/Archive/Old message.eml", 1200, 19);
    for (int i = 0; i < 8; ++i) Put("::/small" + std::to_string(i) + ".bin", 700 + 900 * i, i);
    m_card.Mtools("mdel", "::/small1.bin ::/small3.bin ::/small5.bin ::/small7.bin");
    ForgetNextFree();
    Put("::/Deep/Level2/Level3/A rather long name for a nested file.dat", 9000, 11);
    Put("::/Deep/Read only file.txt", 3100, 12);
    m_card.Mtools("mattrib", "+r ::/Deep/Read\\ only\\ file.txt");
    Put("::/SYSTEM.SYS", 2600, 13);
    m_card.Mtools("mattrib", "+s +h ::/SYSTEM.SYS");
    for (int i = 0; i < 12; ++i) {
      Put("::/Mail/Inbox/Message number " + std::to_string(i) + " with a long name.eml", 300, 20 + i);
      Put("::/Mail/Sent/Reply number " + std::to_string(i) + " with a long name.eml", 300, 40 + i);
    }
    m_card.Mtools("mdel", "::/small2.bin ::/small6.bin");
    ForgetNextFree();
    Put("::/Big file written over the holes.bin", 30000, 60);
    Put("::/empty.txt", 0, 61);
    if (bNearlyFull) Put("::/filler.bin", static_cast<uint32_t>(FreeBytes() - kNearlyFullRoom), 62);
  }

  CardSnapshot Snapshot() const {
    CardSnapshot snapshot;
    const std::string image = m_card.MtoolsImage();
    snapshot.listing = FatTestCard::Run("mdir -/ -a -i " + image + " ::/").output;
    snapshot.attributes = FatTestCard::Run("mattrib -/ -i " + image + " ::/").output;
    fatimage::TempFolder temp;
    FatTestCard::Run("mcopy -s -n -m -i " + image + " '::/*' " + FatTestCard::Quote(temp.File("")));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.File(""))) {
      if (entry.is_regular_file()) {
        const std::string path = std::filesystem::relative(entry.path(), temp.File("")).string();
        snapshot.files[path] = fatimage::ReadHostFile(entry.path().string());
      }
    }
    return snapshot;
  }

  // The free space as mdir reports it.
  uint64_t FreeBytes() const {
    const std::string listing = FatTestCard::Run("mdir -i " + m_card.MtoolsImage() + " ::/").output;
    const size_t end = listing.find("bytes free");
    const size_t start = listing.rfind('\n', end);
    std::string digits;
    for (size_t i = start + 1; i < end; ++i) {
      if (std::isdigit(static_cast<unsigned char>(listing[i]))) digits += listing[i];
    }
    return digits.empty() ? 0 : std::stoull(digits);
  }

  // A file of size bytes made from seed, copied to target ("::/name").
  void Put(const std::string& target, uint32_t size, uint32_t seed) {
    std::string content(size, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (char& c : content) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    m_card.Mtools("mcopy", FatTestCard::Quote(m_card.HostFile("content.bin", content)) + " " + FatTestCard::Quote(target));
  }

  // fsck.fat in check-only mode on the volume; exit code 0 means clean.
  fatimage::CommandResult Check() const {
    // fsck.fat checks whole images: a partitioned card's volume is cut out.
    if (m_card.Offset() == 0) return FatTestCard::Run("fsck.fat -n " + FatTestCard::Quote(m_card.Image()));
    fatimage::TempFolder temp;
    const std::string volume = temp.File("volume.img");
    FatTestCard::Run("dd if=" + FatTestCard::Quote(m_card.Image()) + " of=" + FatTestCard::Quote(volume) +
                     " bs=512 skip=" + std::to_string(m_card.Offset() / 512) + " status=none");
    return FatTestCard::Run("fsck.fat -n " + FatTestCard::Quote(volume));
  }

 private:
  static constexpr uint64_t kNearlyFullRoom = 16 * 1024;

  // mtools goes on allocating where the FAT32 hint of the next free
  // cluster points; without the hint it fills the holes from the start.
  void ForgetNextFree() {
    constexpr uint32_t kFileSystemType = 82;
    constexpr uint32_t kFSInfoSector = 48;
    constexpr uint32_t kBytesPerSector = 11;
    constexpr uint32_t kNextFree = 492;
    std::fstream image(m_card.Image(), std::ios::binary | std::ios::in | std::ios::out);
    uint8_t boot[512] = {};
    image.seekg(static_cast<std::streamoff>(m_card.Offset()));
    image.read(reinterpret_cast<char*>(boot), sizeof boot);
    if (std::memcmp(boot + kFileSystemType, "FAT32", 5) != 0) return;
    const uint32_t sector = boot[kFSInfoSector] | (boot[kFSInfoSector + 1] << 8);
    const uint32_t bytes = boot[kBytesPerSector] | (boot[kBytesPerSector + 1] << 8);
    image.seekp(static_cast<std::streamoff>(m_card.Offset() + uint64_t{sector} * bytes + kNextFree));
    image.write("\xff\xff\xff\xff", 4);
  }


  FatTestCard m_card;
};

// Opens the attached card raw for the engine.
class OpenedCard {
 public:
  OpenedCard() { m_bOpen = CFATHelper::FATInit(&m_vol, FatTestCard::kFolder); }
  // A card whose writes a test makes fail may fail its close too: the tests
  // that look at the close call Close.
  ~OpenedCard() { (void)Close(); }
  [[nodiscard]] bool Close() {
    const bool bClosed = !m_bOpen || CFATHelper::FATClose(&m_vol);
    m_bOpen = false;
    return bClosed;
  }
  bool IsOpen() const { return m_bOpen; }
  FATVOLUME* get() { return &m_vol; }

 private:
  FATVOLUME m_vol;
  bool m_bOpen = false;
};
