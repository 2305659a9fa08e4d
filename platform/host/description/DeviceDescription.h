#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Device.h"

namespace platform::host {

// A storage card: a FAT image file or a block device on the host, mounted
// at "\<folder>" and reachable raw as the device rawName ("DSK1:").
struct CardDescription {
  std::string strImage;  // host path; relative paths are below the device folder
  std::string strFolder = "Storage Card";
  std::string strRawName = "DSK1:";
  std::string strManufacturer;  // storage identifier texts; empty: not valid
  std::string strSerialNumber;
  bool bReadOnly = false;
};

// A volume backed by a host folder, without a raw device: a file store
// (such as "Built-in Storage") or a network volume.
struct FolderVolumeDescription {
  enum Kind { kFileStore, kNetwork };
  std::string strFolder;
  std::string strPath;  // host folder; relative paths are below the device folder
  Kind kind = kFileStore;
};

// What the emulated handheld is: the device description file (TOML) of a
// device folder. Every field has a default, so a description only names
// what differs from a stock 240x320 Pocket PC on ARM.
struct DeviceDescription {
  std::string strProgramPath = "\\Program Files\\Klemmick\\Klemmick.exe";
  std::string strOemInfo = "Klemmick Emulated Handheld";
  std::string strPlatformType = "PocketPC";
  uint32_t dwAnsiCodePage = 1252;
  uint32_t dwOemCodePage = 850;  // short names on cards
  std::vector<uint8_t> presetId;
  std::vector<uint8_t> platformId;

  OsVersion osVersion{4, 21, 1088, ""};

  uint32_t dwScreenWidth = 240;
  uint32_t dwScreenHeight = 320;
  uint32_t dwOrientation = 0;  // degrees: 0, 90, 180, 270

  SystemInfo systemInfo;
  MemoryStatus memory;
  uint32_t dwObjectStoreSize = 0;

  std::string strLongDate = "dddd, MMMM dd, yyyy";
  std::string strShortDate = "M/d/yy";
  std::string strTimeFormat = "h:mm:ss tt";
  std::string strAm = "AM";
  std::string strPm = "PM";
  std::array<std::string, 7> dayNames;
  std::array<std::string, 7> dayAbbreviations;
  std::array<std::string, 12> monthNames;
  std::array<std::string, 12> monthAbbreviations;

  std::vector<CardDescription> cards;
  std::vector<FolderVolumeDescription> folderVolumes;

  // Special folders by shell number.
  std::map<uint32_t, std::string> specialFolders;

  DeviceDescription();

  // Reads a description file; false with a message naming the file and
  // the field when it is missing or malformed.
  [[nodiscard]] static bool Load(const std::string& path, DeviceDescription* out, std::string* error);
  // Writes the description atomically.
  [[nodiscard]] bool Save(const std::string& path, std::string* error) const;
};

}  // namespace platform::host
