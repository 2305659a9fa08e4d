#include "platform/host/cards/StorageIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

namespace platform::host {

namespace {

namespace fs = std::filesystem;

// The whole disk a block device is a partition of, from sysfs; the device
// itself when it is a whole disk or sysfs does not say.
dev_t WholeDiskOf(dev_t device) {
  const fs::path node = fmt::format("/sys/dev/block/{}:{}", major(device), minor(device));
  std::error_code ec;
  if (!fs::exists(node / "partition", ec)) return device;
  std::ifstream in(fs::canonical(node, ec).parent_path() / "dev");
  unsigned diskMajor = 0, diskMinor = 0;
  char colon = 0;
  if (ec || !(in >> diskMajor >> colon >> diskMinor) || colon != ':') return device;
  return makedev(diskMajor, diskMinor);
}

}  // namespace

bool StorageIdentity::Of(const std::string& hostPath, StorageIdentity* identity, std::string* error) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) {
    *error = fmt::format("{}: {}", hostPath, std::strerror(errno));
    return false;
  }
  *identity = StorageIdentity();
  identity->m_block = S_ISBLK(st.st_mode);
  if (identity->m_block) {
    identity->m_device = st.st_rdev;
    identity->m_disk = WholeDiskOf(st.st_rdev);
  } else {
    identity->m_device = st.st_dev;
    identity->m_inode = st.st_ino;
  }
  return true;
}

bool StorageIdentity::Overlaps(const StorageIdentity& other) const {
  if (m_block != other.m_block) return false;
  if (!m_block) return m_device == other.m_device && m_inode == other.m_inode;
  return m_device == other.m_device || m_device == other.m_disk || m_disk == other.m_device;
}

}  // namespace platform::host
