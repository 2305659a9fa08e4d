#include "platform/host/objectstore/FolderNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

#include "platform/Text.h"

namespace platform::host {

namespace {

// Listings kept at most; more are dropped all at once.
constexpr size_t kMaxListings = 1024;

bool SameStamp(const FolderNames::Stamp& a, const FolderNames::Stamp& b) {
  return a.device == b.device && a.inode == b.inode && a.changed.tv_sec == b.changed.tv_sec &&
         a.changed.tv_nsec == b.changed.tv_nsec;
}

// Whether a listed entry is one the object store sees.
bool IsFileOrFolder(DIR* dir, const dirent* entry) {
  if (entry->d_type == DT_REG || entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN) return false;
  struct stat st {};
  return ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

}  // namespace

bool FolderNames::IsSettled(const timespec& changed) const {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return changed.tv_sec + m_settled.count() < now.tv_sec;
}

bool FolderNames::Read(const std::string& hostFolder, Listing* listing) {
  DIR* dir = ::opendir(hostFolder.c_str());
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !IsFileOrFolder(dir, entry)) continue;
    const auto [it, added] = listing->names.try_emplace(FoldCase(name), name);
    if (!added && name < it->second) it->second = name;
  }
  ::closedir(dir);
  return true;
}

std::string FolderNames::Find(const std::string& hostFolder, const Stamp& stamp, const std::string& name) {
  const std::string folded = FoldCase(name);
  std::lock_guard lock(m_mutex);
  auto kept = m_listings.find(hostFolder);
  Listing fresh{stamp, {}};
  const Listing* listing = &fresh;
  if (kept != m_listings.end() && SameStamp(kept->second.stamp, stamp)) {
    listing = &kept->second;
  } else {
    if (kept != m_listings.end()) m_listings.erase(kept);
    if (!Read(hostFolder, &fresh)) return "";
    if (IsSettled(stamp.changed)) {
      if (m_listings.size() >= kMaxListings) m_listings.clear();
      listing = &m_listings.emplace(hostFolder, std::move(fresh)).first->second;
    }
  }
  const auto found = listing->names.find(folded);
  return found == listing->names.end() ? "" : found->second;
}

std::string FolderNames::FindOnce(const std::string& hostFolder, const std::string& name) {
  Listing listing;
  if (!Read(hostFolder, &listing)) return "";
  const auto found = listing.names.find(FoldCase(name));
  return found == listing.names.end() ? "" : found->second;
}

void FolderNames::Clear() {
  std::lock_guard lock(m_mutex);
  m_listings.clear();
}

}  // namespace platform::host
