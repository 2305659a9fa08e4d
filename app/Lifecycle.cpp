/*
 * Builds the version text from the header's constants and derives the application folder from the
 * module path.
 */
#include "app/Lifecycle.h"

#include "app/FormatText.h"
#include "platform/Device.h"

namespace {

constexpr const char* kPlatformText = "WM2003SE, ARM";

}  // namespace

std::string VersionText() {
  return FormatText("%d.%02d.%03d (%s)", kVersionMajor, kVersionMinor, kVersionBuild, kPlatformText);
}

std::string ProgramPath() { return platform::Device::ModulePath(""); }

std::string ApplicationFolder() {
  // "\Apps\Tool.exe" has its last backslash at 5 and gives "\Apps".
  const std::string path = ProgramPath();
  const size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return "\\";
  return path.substr(0, slash);
}
