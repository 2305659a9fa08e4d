#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/Cfg.h"
#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "tests/FatImageTools.h"
#include "tests/TestDevice.h"
#include "tests/app/TestLog.h"

// A temporary device whose storage is described by the test: FAT images
// made by mkfs.fat in the device folder, attached as cards, and folder
// volumes. The log records errors, warnings and notices.
class CardTestDevice {
 public:
  // A card image of the given size made with mkfs options, in the device
  // folder; its host path.
  std::string MakeCard(const std::string& name, uint64_t bytes, const std::string& mkfsOptions) {
    const std::string image = (m_device.Folder() / name).string();
    const fatimage::CommandResult made = fatimage::MakeImage(image, bytes, mkfsOptions);
    EXPECT_EQ(made.exitCode, 0) << made.output;
    return image;
  }

  void AddCard(const std::string& image, const std::string& folder, const std::string& rawName,
               const std::string& serial = "SN0001") {
    m_description += "[[card]]\nimage = '" + image + "'\nfolder = '" + folder + "'\nraw_name = '" + rawName +
                     "'\nmanufacturer = 'MAKER1'\nserial = '" + serial + "'\n";
  }

  void AddFolderVolume(const std::string& folder, const std::string& kind) {
    const std::filesystem::path path = m_device.Folder() / (folder + ".host");
    std::filesystem::create_directories(path);
    m_description += "[[volume]]\nfolder = '" + folder + "'\npath = '" + path.string() + "'\nkind = '" + kind + "'\n";
  }

  // Writes the description and opens the device again, with an emptied log.
  void Open() {
    EXPECT_TRUE(platform::host::HostDevice::Close());
    std::ofstream(m_device.Folder() / platform::host::DeviceFolder::kDescriptionFile) << m_description;
    m_device.Open();
    g_Cfg.rawDevice = CCfg::Defaults().rawDevice;
    EXPECT_TRUE(WriteProfileDWORD("AppLog_TruncateLog", 1));
    StartTestLog({"AppLog_LogErr", "AppLog_LogWarn", "AppLog_LogNotice"});
  }

  std::vector<std::string> LogLines() const { return TestLogLines(m_device); }

  bool Logged(const std::string& line) const {
    for (const std::string& logged : LogLines())
      if (logged == line) return true;
    return false;
  }

  TestDevice& Device() { return m_device; }

 private:
  TestDevice m_device;
  std::string m_description;
};
