#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "boot/BootSequence.h"
#include "fat/FATHelper.h"
#include "platform/host/description/DeviceDescription.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "storage/Dsk.h"
#include "storage/FSUtil.h"
#include "storage/RawSectorDevice.h"
#include "tests/FatImageTools.h"
#include "tests/TestDevice.h"

// A device with one storage card ("\Storage Card" on DSK1:) whose image is
// made by mkfs.fat and filled by mtools, so the engine reads file systems
// that other tools wrote.
class FatTestCard {
 public:
  static constexpr const char* kFolder = "Storage Card";
  static constexpr const char* kRawName = "DSK1:";
  static constexpr uint32_t kPartitionStart = 63;
  static constexpr uint8_t kTypeFat16 = 0x06;
  static constexpr uint8_t kTypeFat32Lba = 0x0C;

  // The reference tools are run and quoted the one way the image tools do.
  static fatimage::CommandResult Run(const std::string& command) { return fatimage::Run(command); }
  static std::string Quote(const std::string& text) { return fatimage::Quote(text); }

  // An image of `kilobytes` made by mkfs.fat with options; with bPartition
  // the volume starts at sector 63 behind an MBR with one partition.
  void MakeImage(uint32_t kilobytes, const std::string& options, bool bPartition = false) {
    m_image = (m_device.Folder() / "card.img").string();
    std::filesystem::remove(m_image);
    m_offset = 0;
    std::string extra;
    if (bPartition) {
      WriteMbr(kilobytes);
      m_offset = uint64_t{kPartitionStart} * 512;
      extra = " --offset=63 -h 63";
      kilobytes -= (kPartitionStart * 512 + 1023) / 1024;
    }
    const fatimage::CommandResult mkfs = Run("mkfs.fat" + std::string(bPartition ? "" : " -C") + " " + options + extra + " " +
                               Quote(m_image) + " " + std::to_string(kilobytes) + " >/dev/null");
    ASSERT_EQ(mkfs.exitCode, 0) << mkfs.output;
  }

  // Partitions the card anew as a user would: a table naming one FAT
  // partition from firstSector to the end, formatted by mkfs.fat with
  // options. What the old layout left outside the new volume stays.
  void Repartition(uint32_t firstSector, uint8_t type, const std::string& options) {
    const uint64_t sectors = std::filesystem::file_size(m_image) / 512;
    fatimage::WritePartitionTable(m_image, type, firstSector, static_cast<uint32_t>(sectors - firstSector));
    m_offset = uint64_t{firstSector} * 512;
    const std::string first = std::to_string(firstSector);
    const fatimage::CommandResult mkfs = Run("mkfs.fat " + options + " --offset=" + first + " -h " + first + " " +
                                             Quote(m_image) + " " + std::to_string((sectors - firstSector) / 2) +
                                             " >/dev/null");
    ASSERT_EQ(mkfs.exitCode, 0) << mkfs.output;
  }

  // Runs an mtools command on the image: "mcopy -i IMAGE a ::/b".
  void Mtools(const std::string& tool, const std::string& arguments) {
    const fatimage::CommandResult r = Run(tool + " -i " + MtoolsImage() + " " + arguments);
    ASSERT_EQ(r.exitCode, 0) << tool << " " << arguments << ": " << r.output;
  }
  std::string MtoolsOutput(const std::string& tool, const std::string& arguments) const {
    return Run(tool + " -i " + MtoolsImage() + " " + arguments).output;
  }
  std::string MtoolsImage() const {
    return Quote(m_offset ? m_image + "@@" + std::to_string(m_offset) : m_image);
  }

  // A host file with this content, to copy onto the card.
  std::string HostFile(const std::string& name, const std::string& content) const {
    const std::string path = (m_device.Folder() / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Lists the card in the device description (with the OEM code page its
  // short names are read in) and starts the storage layers.
  void Attach(uint32_t dwOemCodePage = platform::host::DeviceDescription().dwOemCodePage) {
    EXPECT_TRUE(platform::host::HostDevice::Close());
    platform::host::DeviceDescription description;
    description.dwOemCodePage = dwOemCodePage;
    platform::host::CardDescription card;
    card.strImage = m_image;
    card.strFolder = kFolder;
    card.strRawName = kRawName;
    description.cards.push_back(card);
    std::string error;
    ASSERT_TRUE(description.Save((m_device.Folder() / platform::host::DeviceFolder::kDescriptionFile).string(), &error))
        << error;
    m_device.Open();
    CDsk::Refresh();
    CFSUtil::Refresh();
    CFATHelper::SetDeviceBinder(&CRawSectorDevice::Bind);
  }

  // Detaches the card, so the image can be checked with other tools.
  void Detach() { EXPECT_TRUE(platform::host::HostDevice::Close()); }

  const std::string& Image() const { return m_image; }
  uint64_t Offset() const { return m_offset; }
  TestDevice& Device() { return m_device; }

 private:
  void WriteMbr(uint32_t kilobytes) {
    { std::ofstream(m_image, std::ios::binary); }
    std::filesystem::resize_file(m_image, uint64_t{kilobytes} * 1024);
    fatimage::WritePartitionTable(m_image, kTypeFat16, kPartitionStart, kilobytes * 2 - kPartitionStart);
  }

  TestDevice m_device;
  std::string m_image;
  uint64_t m_offset = 0;
};

// Cache settings applied through the program's settings and Reset.
inline void SetCacheSettings(bool bFATCache, bool bDynamic, bool bWriteBack, bool bReadOnDemand,
                             int32_t nFATCacheSize = 4096, bool bClusterCache = true, int32_t nClusterCacheSize = 128) {
  g_Cfg.caches.dwFATCacheEnable = bFATCache;
  g_Cfg.caches.dwFATCacheIsDynamic = bDynamic;
  g_Cfg.caches.dwFATCacheIsWriteBack = bWriteBack;
  g_Cfg.caches.dwFATCacheIsReadOnDemand = bReadOnDemand;
  g_Cfg.caches.nFATCacheInitSize = nFATCacheSize;
  g_Cfg.caches.dwClusterCacheEnable = bClusterCache;
  g_Cfg.caches.nClusterCacheInitSize = nClusterCacheSize;
  ApplyFATSettings();
}
