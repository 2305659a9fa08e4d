// The rule-set file reader: rule sets are placed in the rules folder from
// outside. A file that reads must save to bytes that read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzCard.h"
#include "tools/cleanup/FSCollect.h"
#include "tools/cleanup/RuleSetFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A device with a card, so the tokens of the rules resolve as on a handheld.
  static FuzzCard device;
  return device.Load(nullptr, 0) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CFSCollect collect;
  if (!CRuleSetFile::Read(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", &collect)) return 0;
  const std::string saved = CRuleSetFile::Write(collect);
  CFSCollect again;
  if (!CRuleSetFile::Read(saved, "fuzz", &again) || CRuleSetFile::Write(again) != saved) std::abort();
  return 0;
}
