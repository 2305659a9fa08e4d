// The card folder's own FAT driver (the platform's, not the engine's):
// the input is the start of a card; its folder is listed to a bounded
// depth and the start of every file read, as a user browsing it would.
#include <cstdint>
#include <string>

#include "fuzz/FuzzCard.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"

namespace {

constexpr int kMaxDepth = 16;
constexpr size_t kReadBytes = 4096;

void ReadStart(const std::string& path) {
  platform::File file;
  if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting)) return;
  char buffer[kReadBytes];
  size_t done = 0;
  file.Read(buffer, sizeof buffer, &done);
}

void List(const std::string& folder, int depth) {
  platform::FindFile find;
  platform::FindData data;
  for (bool found = find.First(folder + "\\*", &data); found; found = find.Next(&data)) {
    const std::string path = folder + "\\" + data.strFileName;
    if (!(data.dwFileAttributes & platform::kAttrDirectory))
      ReadStart(path);
    else if (depth < kMaxDepth)
      List(path, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzCard card;
  if (!card.Load(data, size)) return 0;
  List(std::string("\\") + FuzzCard::kFolder, 0);
  return 0;
}
