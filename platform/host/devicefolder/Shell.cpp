#include "platform/Shell.h"

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "platform/host/devicefolder/HostProcess.h"
#include "platform/host/objectstore/MountTable.h"

namespace platform {

namespace {

// The device's own file explorer, which the host replaces with its opener.
constexpr std::string_view kDeviceExplorer = "fexplore";
constexpr const char* kHostOpener = "xdg-open";
constexpr const char* kHostPlayers[] = {"paplay", "aplay"};

// The host file behind a device path, or "" when there is none.
std::string HostPathOf(host::HostDevice& device, std::string_view devicePath) {
  std::string hostPath;
  return device.Mounts().HostPath(devicePath, &hostPath) ? hostPath : std::string();
}

}  // namespace

// Every request is recorded; with a desktop the host's opener shows the
// document or folder. The target goes to the opener as one argument, so
// no name can turn into a command.
bool Shell::Execute(std::string_view verb, std::string_view file, std::string_view parameters) {
  host::HostDevice* device = host::HostDevice::Current();
  if (!device) {
    SetLastErrorCode(kErrorNotReady);
    return false;
  }
  device->RecordShellRequest(std::string(verb) + "|" + std::string(file) + "|" + std::string(parameters));
  if (!host::HostProcess::HasDesktop()) return true;
  const std::string opener = host::HostProcess::FindProgram(kHostOpener);
  const std::string target = HostPathOf(*device, file == kDeviceExplorer ? parameters : file);
  if (opener.empty() || target.empty()) return true;
  return host::HostProcess::StartDetached({opener, target});
}

bool Shell::PlaySound(std::string_view path, uint32_t flags) {
  host::HostDevice* device = host::HostDevice::Current();
  if (!device) {
    SetLastErrorCode(kErrorNotReady);
    return false;
  }
  if (FileSystem::GetAttributes(path) == kInvalidFileAttributes) return false;
  device->RecordSound(std::string(path));
  const std::string target = HostPathOf(*device, path);
  for (const char* name : kHostPlayers) {
    const std::string player = host::HostProcess::FindProgram(name);
    if (!player.empty() && !target.empty()) return host::HostProcess::StartDetached({player, target});
  }
  return false;
}

}  // namespace platform
