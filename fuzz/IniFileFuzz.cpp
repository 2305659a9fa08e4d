// The package .ini reader: the application manager reads .ini files from an
// installation medium.
#include <cstdint>
#include <string>
#include <string_view>

#include "installer/appmgr/CAppPackage.h"
#include "installer/appmgr/CIniFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The answers do not matter here: the input only has to end without a
  // crash, a hang or a sanitizer report.
  CIniFile ini;
  CAppPackage package;
  std::string error;
  if (CIniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.ini", &ini, &error))
    (void)CAppPackage::FromIni(ini, "fuzz.ini", &package, &error);
  return 0;
}
