// The card folder's own FAT driver (the platform's, not the engine's):
// the input is the start of a card; its folder is listed to a bounded
// depth and the start of the first files of every folder read, as a user
// browsing it would. (A few files of a folder reach every read path; the
// rest would repeat them at the cost of a chain each.)
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/MemoryCard.h"
#include "platform/FileAttributes.h"
#include "platform/host/objectstore/VolumeDriver.h"

namespace {

using platform::host::VolumeDriver;

constexpr int kMaxDepth = 8;
// Folders that name one folder many times make a tree far larger than the
// card; a user browsing it stops long before.
constexpr int kMaxFoldersListed = 24;
constexpr size_t kReadBytes = 4096;
constexpr int kFilesReadPerFolder = 2;

void ReadStart(VolumeDriver& driver, const std::string& path) {
  auto file = driver.Open(path, platform::File::kRead, platform::File::kOpenExisting);
  if (!file) return;
  char buffer[kReadBytes];
  size_t done = 0;
  // The answers do not matter here: the input only has to end without a
  // crash, a hang or a sanitizer report.
  (void)file->Read(buffer, sizeof buffer, &done);
  (void)file->Close();
}

void List(VolumeDriver& driver, const std::string& folder, int depth, int* listed) {
  std::vector<platform::FindData> entries;
  if (++*listed > kMaxFoldersListed || !driver.List(folder, &entries, nullptr)) return;
  int filesRead = 0;
  for (const platform::FindData& data : entries) {
    const std::string path = folder.empty() ? data.strFileName : folder + "\\" + data.strFileName;
    if (!(data.dwFileAttributes & platform::kAttrDirectory)) {
      if (filesRead++ < kFilesReadPerFolder) ReadStart(driver, path);
    } else if (depth < kMaxDepth) {
      List(driver, path, depth + 1, listed);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryCard card;
  auto opened = card.OpenForDriver(data, size);
  if (!opened) return 0;
  std::string error;
  auto folder = opened->MountFolder(&error);
  int listed = 0;
  if (folder) List(*folder, "", 0, &listed);
  return 0;
}
