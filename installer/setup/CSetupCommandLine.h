#pragma once

#include <string>
#include <vector>

#include "installer/setup/SetupPackages.h"

// The installer's command line. Exactly "-u" runs the uninstaller;
// "--unattended [--packages NAME,...]" installs without pages, with the
// start ticks or the optional packages named (any case, none for an empty
// list); anything else shows the wizard.
class CSetupCommandLine {
 public:
  enum Mode { kWizard, kUninstall, kUnattended, kInvalid };

  static CSetupCommandLine Parse(const std::vector<std::string>& args);
  static const char* Usage();

  Mode mode = kWizard;
  PackageChoice install = kStartTicks;
  std::string strError;  // for kInvalid
};
