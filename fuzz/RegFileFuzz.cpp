// The .reg reader: registry files are imported from outside the device.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/registry/RegFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<platform::host::RegOperation> ops;
  std::string error;
  // The answers do not matter here: the input only has to end without a
  // crash, a hang or a sanitizer report.
  (void)platform::host::ParseRegFile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.reg", &ops,
                                     &error);
  return 0;
}
