#include "cli/DevicePath.h"

#include <iostream>

#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"

namespace cli {

namespace {

bool CheckDeviceItem(const std::string& path, bool bFolder) {
  if (path.empty() || path[0] != '\\') {
    std::cerr << "klemmick-cli: \"" << path
              << "\" is not a full device path starting with a backslash, such as \"\\Storage Card\"\n";
    return false;
  }
  const uint32_t attributes = platform::FileSystem::GetAttributes(path);
  if (attributes == platform::kInvalidFileAttributes ||
      static_cast<bool>(attributes & platform::kAttrDirectory) != bFolder) {
    std::cerr << "klemmick-cli: no " << (bFolder ? "folder" : "file") << " \"" << path << "\" on the device\n";
    return false;
  }
  return true;
}

}  // namespace

bool CheckDeviceFolder(const std::string& path) { return CheckDeviceItem(path, true); }

bool CheckDeviceFile(const std::string& path) { return CheckDeviceItem(path, false); }

}  // namespace cli
