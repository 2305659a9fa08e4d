#include "ui/launcher/CShellIntegration.h"

#include "app/AppLog.h"
#include "app/Lifecycle.h"
#include "app/StringTable.h"
#include "platform/Device.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "tools/shortcuts/CFSBadLnkEnumerator.h"
#include "tools/shortcuts/LinkFile.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr const char* kShortcutName = "\\Klemmick.lnk";
constexpr const char* kShortcutMask = "\\*.lnk";
constexpr uint32_t kSearchedFolders[] = {platform::kCsidlPrograms, platform::kCsidlStartMenu};

}  // namespace

bool CShellIntegration::FindProgramShortcut() {
  const std::string program = ProgramPath();
  for (uint32_t csidl : kSearchedFolders) {
    std::string folder;
    // A folder the device cannot name is passed over, so the other one is still searched.
    if (!platform::Device::GetSpecialFolderPath(csidl, &folder)) continue;
    platform::FindFile find;
    platform::FindData data;
    for (bool bMore = find.First(folder + kShortcutMask, &data); bMore; bMore = find.Next(&data)) {
      if (data.dwFileAttributes & platform::kAttrDirectory) continue;
      std::string target;
      CFSBadLnkEnumerator::GetLinkTarget(data.strFileName, folder, &target);
      // The match is on the link's target, ignoring case, so a shortcut the user has renamed still
      // counts and no second one is offered.
      if (platform::EqualsNoCase(target, program)) return true;
    }
  }
  return false;
}

bool CShellIntegration::CreateStartMenuShortcut() {
  std::string folder;
  if (!platform::Device::GetSpecialFolderPath(platform::kCsidlStartMenu, &folder)) return false;
  return WriteLinkText(folder + kShortcutName, MakeLinkText(ProgramPath()));
}

void CShellIntegration::Offer(QWidget* pParent) {
  if (FindProgramShortcut()) return;
  const int nAnswer = CMessageBoxService::Show(kBoxYesNo, FormatPageText(kStrShortcutQuestion, LoadStringText(kStrProductName)),
                                               LoadQText(kStrShortcutTitle), LoadQText(kStrShortcutHeader),
                                               kRememberID, pParent);
  if (nAnswer == kBoxResultYes && !CreateStartMenuShortcut()) {
    LogError("  Could not create the start menu shortcut, %s", platform::ErrorCodeText(platform::LastErrorCode()));
    CMessageBoxService::Show(kBoxWarning, FormatPageText(kStrShortcutFailed, LoadStringText(kStrProductName)),
                             LoadQText(kStrShortcutTitle), QString(), 0, pParent);
  }
}
