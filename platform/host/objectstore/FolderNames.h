#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::host {

// The names of host folders, for finding a name without regard to case:
// which entry of a folder a device name reaches when the host holds no
// entry of that exact spelling. Each listing is read once and used again
// only while its folder is the same folder (device and inode) with the same
// change time, which every entry created, removed or renamed in it moves on;
// another program may change the folder at any time. A folder changed
// shortly before it was read is not kept, since two changes within one tick
// of the host's clock can leave one change time. Safe to use from several
// threads.
class FolderNames {
 public:
  // Host file systems step their times by up to two seconds (FAT).
  static constexpr std::chrono::seconds kSettled{3};

  // settled: how long before a listing is read its folder must have last
  // changed for the listing to be kept.
  explicit FolderNames(std::chrono::seconds settled = kSettled) : m_settled(settled) {}

  // The facts of a folder that tell whether its listing still holds.
  struct Stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    timespec changed{};  // the host's change time of the folder
  };

  // The smallest host name of an entry of the folder at hostFolder that
  // equals name without regard to case and is a regular file or a folder
  // (symbolic links and other kinds are not seen); "" when there is none
  // or the folder cannot be read.
  std::string Find(const std::string& hostFolder, const Stamp& stamp, const std::string& name);
  // The same lookup with the folder read afresh and nothing kept, for a
  // program outside the device that finds a name in the object store as
  // the device would.
  static std::string FindOnce(const std::string& hostFolder, const std::string& name);

  // Forgets every listing.
  void Clear();

 private:
  struct Listing {
    Stamp stamp;
    // Folded name to the smallest host name that folds to it.
    std::unordered_map<std::string, std::string> names;
  };

  // Reads a folder's entries into a listing; false when it cannot be read.
  [[nodiscard]] static bool Read(const std::string& hostFolder, Listing* listing);
  // Whether a change time lies far enough before now for the listing to
  // be kept.
  bool IsSettled(const timespec& changed) const;

  const std::chrono::seconds m_settled;
  std::mutex m_mutex;
  std::unordered_map<std::string, Listing> m_listings;  // by host folder path
};

}  // namespace platform::host
