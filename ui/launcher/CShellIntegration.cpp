#include "ui/launcher/CShellIntegration.h"

#include "app/FormatText.h"
#include "app/Lifecycle.h"
#include "app/StringTable.h"
#include "platform/Device.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"
#include "ui/frame/UiStrings.h"

namespace {

constexpr const char* kShortcutName = "\\Klemmick.lnk";
constexpr const char* kShortcutMask = "\\*.lnk";
// A shortcut file is a short text: anything of this size or more is not one.
constexpr size_t kShortcutBufferSize = 512;
constexpr size_t kShortestShortcut = 4;
constexpr uint32_t kSearchedFolders[] = {platform::kCsidlPrograms, platform::kCsidlStartMenu};

bool ReadSmallFile(std::string_view path, std::string* pBytes) {
  platform::File file;
  if (!file.Open(path, platform::File::kRead, platform::File::kOpenExisting)) return false;
  char buffer[kShortcutBufferSize];
  size_t nDone = 0;
  if (!file.Read(buffer, sizeof buffer, &nDone)) return false;
  pBytes->assign(buffer, nDone);
  return nDone < kShortcutBufferSize;
}

// Where the command line starts: after a count of one to three digits and "#".
size_t CommandLineStart(const std::string& text) {
  for (size_t p = 1; p <= 3; ++p)
    if (text.size() > p && text[p] == '#') return p + 1;
  return 0;
}

}  // namespace

bool CShellIntegration::ReadShortcutTarget(std::string_view path, std::string* pTarget) {
  pTarget->clear();
  std::string bytes;
  if (!ReadSmallFile(path, &bytes)) return false;
  std::string text = platform::AnsiToUtf8(bytes, platform::Device::AnsiCodePage());
  text = text.substr(0, text.find('\0'));
  if (text.size() < kShortestShortcut) return false;
  size_t p = CommandLineStart(text);
  if (p >= text.size() || text[p] == ':') return false;
  const bool bQuoted = text[p] == '"';
  if (bQuoted) ++p;
  const std::string stops = bQuoted ? std::string("\",?\n\r") : std::string(" \",?\n\r");
  const size_t end = text.find_first_of(stops, p);
  *pTarget = text.substr(p, end == std::string::npos ? std::string::npos : end - p);
  return !pTarget->empty();
}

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
      if (ReadShortcutTarget(folder + "\\" + data.strFileName, &target) && platform::EqualsNoCase(target, program))
        return true;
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
