#include "app/System.h"

#include <algorithm>
#include <atomic>

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "app/SystemShared.h"
#include "platform/Device.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Shell.h"

SystemCaches g_systemCaches;
std::atomic<uint64_t> g_qwRomFileSize = CSystem::kUnknownSize;

namespace {

constexpr const char* kSystemLibrary = "coredll.dll";
constexpr const char* kFileExplorer = "fexplore";

constexpr uint32_t kKeepAwakePeriodMs = 10000;

std::atomic<uint32_t> g_dwLastIdleReset = 0;

// "\Windows\coredll.dll" gives "\Windows". A path without a backslash, or with its only one in
// front, gives "".
std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ShellFolder(uint32_t csidl) {
  std::string path;
  return platform::Device::GetSpecialFolderPath(csidl, &path) ? path : std::string();
}

}  // namespace

void CSystem::ExecFile(std::string_view fullPath, std::optional<std::string_view> params, bool bExplore) {
  LogInfo("CSystem::ExecFile(pchFullPath = %s, pchParams = %s, bExplore = %s)...", fullPath,
          params.value_or("NULL"), bExplore ? "TRUE" : "FALSE");
  // The result is not checked: the shell tells the user itself when it
  // cannot open the file.
  (void)platform::Shell::Execute(bExplore ? "explore" : "open", fullPath, params.value_or(""));
  LogInfo("CSystem::ExecFile()");
}

void CSystem::ExploreFolder(std::string_view folder) {
  LogInfo("CSystem::ExploreFolder(%s)...", folder);
  ExecFile(kFileExplorer, folder, true);
  LogInfo("CSystem::ExploreFolder()");
}

void CSystem::__SoftReset() {
  LogNotice("CSystem::__SoftReset()");
  if (!platform::Device::KernelIoControl(platform::kIoctlHalReboot, nullptr, 0, nullptr, 0, nullptr))
    LogError("  The soft reset failed");
}

std::string CSystem::GetSpecialFolder(int folder) {
  switch (folder) {
    case kFolderWindows:
      // The Windows folder is taken from where the system library lies, not from a shell folder
      // number.
      return FolderOfPath(platform::Device::ModulePath(kSystemLibrary));
    case kFolderPersonal:
      return ShellFolder(platform::kCsidlPersonal);
    case kFolderProgramFiles:
      return ShellFolder(platform::kCsidlProgramFiles);
    case kFolderStartMenu:
      return ShellFolder(platform::kCsidlStartMenu);
    case kFolderPrograms:
      return ShellFolder(platform::kCsidlPrograms);
  }
  return {};
}

// Unsigned subtraction keeps the period right across the tick count's wrap.
void CSystem::KeepAwake() {
  const uint32_t dwNow = platform::Clock::CoarseTickCount();
  if (dwNow - g_dwLastIdleReset < kKeepAwakePeriodMs) return;
  g_dwLastIdleReset = dwNow;
  platform::Device::IdleTimerReset();
}

// The code is made the last error after the line is written, since
// writing the log goes through the file services that set it too.
void CSystem::ReportSystemError(uint32_t code) {
  std::string text = platform::ErrorCodeText(code);
  // Cuts the text at its first carriage return or form feed. When there is neither, find_first_of
  // gives npos, the largest size_t, and min keeps the full length.
  text.resize(std::min(text.find_first_of("\r\f"), text.size()));
  LogError("Error code: 0x%x, description: %s", code, text);
  platform::SetLastErrorCode(code);
}

std::string CSystem::BytesToHexText(const uint8_t* data, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += FormatText("0x%02x", data[i]);
  }
  return text;
}

void CSystem::ResetCaches() {
  {
    // The lock covers the two optionals; the atomics below need none.
    std::lock_guard lock(g_systemCaches.mutex);
    g_systemCaches.osVersion.reset();
    g_systemCaches.datePictures.reset();
  }
  g_qwRomFileSize = kUnknownSize;
  g_dwLastIdleReset = 0;
}
