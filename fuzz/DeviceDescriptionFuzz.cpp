// The device description (TOML) of a device folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/description/DeviceDescription.h"

namespace {

std::string g_path;

void RemoveFile() { std::remove(g_path.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "klemmick-fuzz-XXXXXX.toml").string();
  // The 5 is the length of ".toml", which mkstemps leaves alone while it replaces the six X's in
  // place; pattern then holds the real name.
  const int fd = ::mkstemps(pattern.data(), 5);
  if (fd < 0) std::abort();
  ::close(fd);
  g_path = pattern;
  std::atexit(RemoveFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(g_path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  platform::host::DeviceDescription description;
  std::string error;
  // The answers do not matter here: the input only has to end without a
  // crash, a hang or a sanitizer report.
  (void)platform::host::DeviceDescription::Load(g_path, &description, &error);
  return 0;
}
