// The uninstaller stand-in, shipped on the installation medium as
// HXPCUninst.exe: removes the installer's uninstall entry from the desktop
// that KLEMMICK_DESKTOP names. The programs on the handheld are removed
// there, through its own "Remove Programs".

#include <iostream>
#include <memory>
#include <string>

#include "installer/desktop/CDesktop.h"
#include "installer/desktop/DesktopKeys.h"
#include "platform/ErrorCodes.h"

int main() {
  std::string error;
  std::unique_ptr<CDesktop> desktop = CDesktop::Open(CDesktop::FolderFromEnvironment(), &error);
  if (!desktop) {
    std::cerr << "HXPCUninst: " << error << "\n";
    return 1;
  }
  platform::host::HostRegistry& registry = desktop->Registry();
  const uint32_t result = registry.DeleteKey(platform::kHKeyLocalMachine, kUninstallKey);
  if (result != platform::kErrorSuccess && result != platform::kErrorFileNotFound) {
    std::cerr << "HXPCUninst: " << kUninstallKey << ": cannot be deleted\n";
    return 1;
  }
  if (!registry.Flush(platform::kHKeyLocalMachine, &error)) {
    std::cerr << "HXPCUninst: " << error << "\n";
    return 1;
  }
  std::cout << "Voltanic has been removed from this computer.\n";
  return 0;
}
