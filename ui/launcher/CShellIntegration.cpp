#include "ui/launcher/CShellIntegration.h"

#include "app/FormatText.h"
#include "app/Lifecycle.h"
#include "app/StringTable.h"
#include "platform/Device.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tools/shortcuts/CFSBadLnkEnumerator.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/frame/UiStrings.h"

namespace {

constexpr const char* kShortcutName = "\\Klemmick.lnk";
constexpr const char* kShortcutMask = "\\*.lnk";
constexpr uint32_t kSearchedFolders[] = {platform::kCsidlPrograms, platform::kCsidlStartMenu};

}  // namespace

bool CShellIntegration::FindProgramShortcut() {
  const std::string program = ProgramPath();
  for (uint32_t csidl : kSearchedFolders) {
    std::string folder;
    if (!platform::Device::GetSpecialFolderPath(csidl, &folder)) continue;
    platform::FindFile find;
    platform::FindData data;
    for (bool bMore = find.First(folder + kShortcutMask, &data); bMore; bMore = find.Next(&data)) {
      if (data.dwFileAttributes & platform::kAttrDirectory) continue;
      std::string target;
      CFSBadLnkEnumerator::GetLinkTarget(data.strFileName, folder, &target);
      if (platform::EqualsNoCase(target, program)) return true;
    }
  }
  return false;
}

std::string CShellIntegration::ShortcutText(std::string_view target) {
  const std::string commandLine = "\"" + std::string(target) + "\"";
  return FormatText("%d#%s", static_cast<int>(platform::Utf16Length(commandLine)), commandLine);
}

bool CShellIntegration::CreateStartMenuShortcut() {
  std::string folder;
  if (!platform::Device::GetSpecialFolderPath(platform::kCsidlStartMenu, &folder)) return false;
  const std::string path = folder + kShortcutName;
  if (platform::FileSystem::GetAttributes(path) != platform::kInvalidFileAttributes)
    platform::FileSystem::DeleteFile(path);
  const std::string bytes = platform::Utf8ToAnsi(ShortcutText(ProgramPath()), platform::Device::AnsiCodePage());
  platform::File file;
  return file.Open(path, platform::File::kWrite, platform::File::kCreateNew) && file.Write(bytes.data(), bytes.size()) &&
         file.Close();
}

void CShellIntegration::Offer(QWidget* pParent) {
  if (FindProgramShortcut()) return;
  const int nAnswer = CMessageBoxService::Show(kBoxYesNo, FormatPageText(kStrShortcutQuestion, LoadStringText(kStrProductName)),
                                               LoadQText(kStrShortcutTitle), LoadQText(kStrShortcutHeader),
                                               kRememberID, pParent);
  if (nAnswer == kBoxResultYes) CreateStartMenuShortcut();
}
