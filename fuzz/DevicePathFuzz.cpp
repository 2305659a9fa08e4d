// The canonical form of device paths and the case rule: every path from
// outside (command line, rule sets, registry values, shortcuts) passes
// through them. The input's first half is a path, its second half a name
// to compare with the first; each rule the form promises is checked.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/DevicePath.h"
#include "platform/Text.h"

namespace {

using platform::DevicePath;

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckCanonical(std::string_view path) {
  for (const DevicePath::Relative relative : {DevicePath::Relative::kFromRoot, DevicePath::Relative::kRefused}) {
    std::string canonical;
    if (!DevicePath::MakeCanonical(path, relative, &canonical)) continue;
    Require(!canonical.empty() && canonical.front() == '\\');
    Require(canonical.find('/') == std::string::npos && canonical.find("\\\\") == std::string::npos);
    Require(canonical == "\\" || canonical.back() != '\\');
    Require(canonical.find("\\.\\") == std::string::npos && canonical.find("\\..\\") == std::string::npos);
    std::string again;
    Require(DevicePath::MakeCanonical(canonical, relative, &again) && again == canonical);
    Require(relative == DevicePath::Relative::kFromRoot || !DevicePath::IsRelative(path));
  }
}

void CheckCaseRule(std::string_view a, std::string_view b) {
  const bool equal = platform::EqualsNoCase(a, b);
  Require(equal == (platform::CompareNoCase(a, b) == 0));
  Require(platform::CompareNoCase(a, b) == -platform::CompareNoCase(b, a));
  Require(equal == (platform::FoldCase(a) == platform::FoldCase(b)));
  Require(platform::EqualsNoCase(a, platform::FoldCase(a)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckCanonical(input);
  CheckCaseRule(input.substr(0, size / 2), input.substr(size / 2));
  return 0;
}
