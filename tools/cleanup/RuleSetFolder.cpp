/*
 * Handles rule-set files by base name and leaves their bytes to CFSCollect's load and save.
 * Nothing is remembered between calls, so each one works from the folder as it stands. A new or
 * renamed rule set gets its file name from UniqueBaseName, while an edited one whose name still
 * fits is written over its own file.
 */
#include "tools/cleanup/RuleSetFolder.h"

#include "app/AppLog.h"
#include "app/FormatText.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"
#include "tools/cleanup/FSCollect.h"
#include "tools/cleanup/RuleSetFile.h"

namespace {

constexpr int kFirstNumber = 2;

bool Save(const CFSCollect& collect, const std::string& base) {
  LogNotice("  Saving to file '%s'...", base);
  return collect.SaveToFile(base);
}

}  // namespace

std::vector<CRuleSetFolder::Entry> CRuleSetFolder::List() {
  const std::string pattern = CFSCollect::GetRulesFolder() + "*" + CRuleSetFile::kExtension;
  LogNotice("  Enumerating '%s'...", pattern);
  const size_t extension = std::string_view(CRuleSetFile::kExtension).size();
  std::vector<Entry> entries;
  platform::FindFile find;
  platform::FindData data;
  if (!find.First(pattern, &data)) return entries;
  CFSCollect collect;
  do {
    // The name must be longer than the extension or no base name is left: "a.fsc" has 5 characters
    // against 4 and gives "a".
    if ((data.dwFileAttributes & platform::kAttrDirectory) || data.strFileName.size() <= extension) continue;
    const std::string base = data.strFileName.substr(0, data.strFileName.size() - extension);
    // One object serves all files, and a file holds only the limits its flags announce, so older
    // values must go first.
    collect.ResetRuleSet();
    if (collect.LoadFromFile(base)) entries.push_back({collect.GetName(), base, collect.IsEnabled()});
  } while (find.Next(&data));
  return entries;
}

std::string CRuleSetFolder::UniqueBaseName(std::string_view name) {
  const std::string clean = CFSUtil::MakeValidFileName(name);
  std::string base = clean;
  // The number is added to the clean name, not to the last try: "Mail", "Mail2", "Mail3".
  for (int n = kFirstNumber; CFSUtil::FileExists(CFSCollect::RuleSetPath(base)); ++n)
    base = FormatText("%s%d", clean, n);
  return base;
}

bool CRuleSetFolder::SaveNew(const CFSCollect& collect, std::string* pBase) {
  *pBase = UniqueBaseName(collect.GetName());
  return Save(collect, *pBase);
}

bool CRuleSetFolder::SaveEdited(const CFSCollect& collect, std::string_view oldBaseName, std::string* pBase) {
  const std::string oldBase(oldBaseName);  // pBase may hold it
  const std::string clean = CFSUtil::MakeValidFileName(collect.GetName());
  if (platform::EqualsNoCase(clean, oldBase)) {
    *pBase = clean;
    return Save(collect, clean);
  }
  *pBase = UniqueBaseName(clean);
  if (!Save(collect, *pBase)) return false;
  LogNotice("  File name changed from '%s' to '%s', deleting old file...", oldBase, *pBase);
  // The new file is already written, so a failed delete is only logged and both files stay.
  Delete(oldBase);
  return true;
}

bool CRuleSetFolder::Delete(std::string_view base) {
  const std::string path = CFSCollect::RuleSetPath(base);
  if (platform::FileSystem::DeleteFile(path)) return true;
  LogError("  Could not delete file '%s'...", path);
  return false;
}

bool CRuleSetFolder::SetEnabled(std::string_view base, bool bEnabled) {
  CFSCollect collect;
  // Saving writes every field, so the whole rule set is needed to change one flag.
  if (!collect.LoadFromFile(base)) return false;
  collect.SetEnabled(bEnabled);
  return collect.SaveToFile(base);
}
