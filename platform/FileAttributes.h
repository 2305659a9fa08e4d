#pragma once

#include <cstdint>

// File attribute bits of the device's file systems.
namespace platform {

enum FileAttribute : uint32_t {
  kAttrReadOnly = 0x1,
  kAttrHidden = 0x2,
  kAttrSystem = 0x4,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrInRom = 0x40,
  kAttrNormal = 0x80,
  kAttrTemporary = 0x100,  // on a folder of the root: a mount point
  kAttrCompressed = 0x800,
  kAttrRomStaticRef = 0x1000,
  kAttrRomModule = 0x2000,
};

// A folder of the root with both bits is the mount point of a volume.
constexpr uint32_t kAttrMountPoint = kAttrDirectory | kAttrTemporary;

constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFF;

}  // namespace platform
