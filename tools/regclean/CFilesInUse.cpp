/*
 * Collects the paths named in the records of installed applications and answers whether a path is
 * one of them or lies in an installation folder. The records are read once, in the constructor;
 * Contains then compares against that copy and does not see later changes to them.
 */
#include "tools/regclean/CFilesInUse.h"

#include "app/FormatText.h"
#include "app/RegHelpers.h"
#include "platform/DevicePath.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace {

using platform::DevicePath;

constexpr const char* kAppKey = "Software\\Apps\\%s";
constexpr const char* kInstallDir = "InstallDir";

}  // namespace

CFilesInUse::CFilesInUse(const std::vector<std::string>& installed) {
  for (const std::string& application : installed) ReadRecord(application);
}

// A folder written without its leading backslash is taken from the root:
// kept too wide rather than missed.
void CFilesInUse::ReadRecord(const std::string& application) {
  const std::string key = FormatText(kAppKey, application);
  platform::RegKey hKey;
  // A record that cannot be opened adds nothing, and the other applications are still read.
  if (platform::Registry::OpenKey(platform::kHKeyLocalMachine, key, &hKey) != platform::kErrorSuccess) return;
  Record record{application, {}, {}};
  std::string name;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  for (uint32_t i = 0; platform::Registry::EnumValue(hKey, i, &name, &type, &data) == platform::kErrorSuccess; ++i) {
    std::string text;
    if (!RegReadString(&text, key, name, platform::kHKeyLocalMachine) || text.empty()) continue;
    const std::string path = DevicePath::CanonicalOrEmpty(text, DevicePath::Relative::kFromRoot);
    if (path.empty()) continue;
    (platform::EqualsNoCase(name, kInstallDir) ? record.folders : record.files).push_back(path);
  }
  platform::Registry::CloseKey(hKey);
  m_records.push_back(std::move(record));
}

bool CFilesInUse::Contains(std::string_view path, std::string_view except) const {
  // Tested before the exception applies, so naming an application never lifts the protection of
  // the program's own files.
  if (m_program.Contains(path)) return true;
  for (const Record& record : m_records) {
    // Only this record is passed over: a file that a second application also names is still in
    // use.
    if (platform::EqualsNoCase(record.strApplication, except)) continue;
    for (const std::string& folder : record.folders)
      if (DevicePath::PathMatch(path, folder, true)) return true;
    for (const std::string& file : record.files)
      if (platform::EqualsNoCase(path, file)) return true;
  }
  return false;
}
