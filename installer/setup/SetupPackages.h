#pragma once

#include <array>

#include "installer/setup/SetupStringIds.h"

// The packages of the installation medium. The lead package is always
// installed; each optional package has a page and a check box.
struct SetupPackage {
  const char* strName;     // product name, also for --packages
  int nNameString;         // 0: the lead package, named by the title
  int nDescriptionString;  // 0: the lead package, described by the welcome text
  const char* strPicture;  // compiled-in resource
  int nIniString;          // string that names the .ini file
  const char* strIniName;  // the .ini file when the string table lacks it
  int nCheckBox;           // 0: the lead package
  bool bTickedAtStart;
};

constexpr int kOptionalPackageCount = 3;
using PackageChoice = std::array<bool, kOptionalPackageCount>;

constexpr SetupPackage kLeadPackage = {"Voltanic", 0, 0, ":/setup/pictures/logo.png", kStringLeadIni, "voltanic.ini",
                                       0, true};

constexpr SetupPackage kOptionalPackages[kOptionalPackageCount] = {
    {"Newsmeld", kStringNewsmeldName, kStringNewsmeldText, ":/setup/pictures/newsmeld.png", kStringNewsmeldIni,
     "newsmeld.ini", 1002, true},
    {"Tallymo", kStringTallymoName, kStringTallymoText, ":/setup/pictures/tallymo.png", kStringTallymoIni,
     "tallymo.ini", 1003, false},
    {"Klemmick", kStringKlemmickName, kStringKlemmickText, ":/setup/pictures/klemmick.png", kStringKlemmickIni,
     "Klemmick.ini", 1004, false},
};

// The choice the wizard starts with.
constexpr PackageChoice kStartTicks = {kOptionalPackages[0].bTickedAtStart, kOptionalPackages[1].bTickedAtStart,
                                       kOptionalPackages[2].bTickedAtStart};
