#include "installer/setup/CSetupCommandLine.h"

#include <sstream>

#include "platform/Text.h"

namespace {

constexpr const char* kUninstallSwitch = "-u";
constexpr const char* kUnattendedSwitch = "--unattended";
constexpr const char* kPackagesOption = "--packages";

// Ticks the packages of a comma-separated list; false naming the first
// unknown one.
[[nodiscard]] bool ParsePackages(const std::string& list, PackageChoice* install, std::string* error) {
  install->fill(false);
  std::istringstream names(list);
  std::string name;
  while (std::getline(names, name, ',')) {
    if (name.empty()) continue;
    bool bKnown = false;
    for (int i = 0; i < kOptionalPackageCount; ++i) {
      if (!platform::EqualsNoCase(name, kOptionalPackages[i].strName)) continue;
      (*install)[i] = true;
      bKnown = true;
    }
    if (!bKnown) {
      *error = "unknown package \"" + name + "\"";
      return false;
    }
  }
  return true;
}

}  // namespace

const char* CSetupCommandLine::Usage() {
  return "usage: klemmick-setup [-u | --unattended [--packages Newsmeld,Tallymo,Klemmick]]";
}

CSetupCommandLine CSetupCommandLine::Parse(const std::vector<std::string>& args) {
  CSetupCommandLine result;
  // With a further argument "-u" no longer counts, and the line below falls back to the wizard.
  if (args.size() == 1 && args[0] == kUninstallSwitch) {
    result.mode = kUninstall;
    return result;
  }
  if (args.empty() || args[0] != kUnattendedSwitch) return result;
  result.mode = kUnattended;
  for (size_t i = 1; i < args.size(); ++i) {
    // When --packages is the last argument its list is missing, and it is reported as unexpected
    // like any unknown argument.
    if (args[i] == kPackagesOption && i + 1 < args.size()) {
      if (!ParsePackages(args[++i], &result.install, &result.strError)) result.mode = kInvalid;
    } else {
      result.mode = kInvalid;
      result.strError = "unexpected \"" + args[i] + "\"";
    }
    if (result.mode == kInvalid) break;
  }
  return result;
}
