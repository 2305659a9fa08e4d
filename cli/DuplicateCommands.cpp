#include "cli/DuplicateCommands.h"

#include <fmt/format.h>

#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/Cfg.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/Switches.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "storage/FSUtil.h"
#include "tools/duplicates/CFSDupFileEnumerator.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

struct Group {
  uint64_t qwSize;
  std::vector<size_t> members;  // entries of the finder, the master first
};

std::vector<Group> GroupsOf(const CFSDupFileEnumerator& finder) {
  std::vector<Group> groups;
  std::map<int32_t, size_t> groupOf;
  const std::vector<DupFileEntry>& entries = finder.Entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const DupFileEntry& entry = entries[i];
    if (!entry.bDuplicate) continue;
    const auto [it, bNew] = groupOf.try_emplace(entry.nMaster, groups.size());
    if (bNew) groups.push_back({entry.qwSize, {}});
    groups[it->second].members.push_back(i);
  }
  return groups;
}

std::vector<std::string> PathsOf(const CFSDupFileEnumerator& finder, const Group& group) {
  std::vector<std::string> paths;
  for (size_t i : group.members) paths.push_back(finder.Entries()[i].FullPath());
  return paths;
}

// Deletes a duplicate only while it is still the file the scan listed and
// holds its master's bytes. bCompared: the scan compared their bytes, so
// bytes that differ now changed since.
bool DeleteDuplicate(const DupFileEntry& master, const DupFileEntry& duplicate, bool bCompared) {
  using Check = CFSDupFileEnumerator::DeleteCheck;
  const std::string kept = master.FullPath();
  const std::string file = duplicate.FullPath();
  std::string refusal;
  switch (CFSDupFileEnumerator::CheckBeforeDelete(master, duplicate)) {
    case Check::kSafe: break;
    case Check::kProtected: refusal = "is one of the program's own files"; break;
    case Check::kGone: refusal = "is gone"; break;
    case Check::kNotListed: refusal = "is no longer the file the scan listed"; break;
    case Check::kKeptChanged:
      refusal = fmt::format("would be the last copy: \"{}\" is gone or no longer the file the scan listed", kept);
      break;
    case Check::kSameFile: refusal = fmt::format("is \"{}\" under another name", kept); break;
    case Check::kDiffers:
      refusal = fmt::format("{} \"{}\"", bCompared ? "no longer equals" : "does not hold the same bytes as", kept);
      break;
  }
  if (!refusal.empty()) {
    std::cerr << "klemmick-cli: \"" << file << "\" " << refusal << ", not deleted\n";
    return false;
  }
  if (!CFSUtil::DeleteFile(file, "", false)) {
    std::cerr << "klemmick-cli: \"" << file << "\" could not be deleted ("
              << platform::ErrorCodeText(platform::LastErrorCode()) << ")\n";
    return false;
  }
  return true;
}

}  // namespace

DuplicateCommands::DuplicateCommands(CLI::App& app) {
  m_duplicates = app.add_subcommand("duplicates", "find files of equal content below a folder");
  m_duplicates->add_option("PATH", m_strPath, "a device folder, such as \"\\\" or \"\\Storage Card\\DCIM\"")
      ->required()
      ->transform(DevicePathArgument());
  m_duplicates->add_option("--min-size", m_minSize, "leave out files smaller than this many bytes");
  AddSwitch(m_duplicates, "--crc", &m_crc, "compare contents (0: sizes, and names when they must match)");
  AddSwitch(m_duplicates, "--match-names", &m_matchNames, "only files of one name (ignoring case) can be equal");
  AddSwitch(m_duplicates, "--skip-hidden", &m_skipHidden, "leave out hidden files");
  AddSwitch(m_duplicates, "--skip-readonly", &m_skipReadOnly, "leave out read-only files");
  AddSwitch(m_duplicates, "--skip-system", &m_skipSystem, "leave out system files");
  AddSwitch(m_duplicates, "--skip-rom", &m_skipROM, "leave out ROM modules");
  AddSwitch(m_duplicates, "--skip-ram", &m_skipRAM, "leave out files that are not on a storage card");
  AddSwitch(m_duplicates, "--skip-storage", &m_skipStorage, "leave out files on storage cards");
  m_duplicates->add_flag("--delete", m_bDelete,
                         "delete every file but the master of each group, each after checking again that it still "
                         "equals its master byte for byte");
  m_duplicates->add_flag("--json", m_bJson, "print JSON");
}

bool DuplicateCommands::Parsed() const { return m_duplicates->parsed(); }

void DuplicateCommands::ApplyOptions(CFSDupFileEnumerator* pFinder) const {
  DupFinderFilters& f = pFinder->filters;
  f = DupFinderFilters::FromSettings(g_Cfg.duplicateFinder);
  if (m_minSize) f.dwMinFileSizeToCheck = *m_minSize;
  if (m_crc) f.bCRCCheck = *m_crc;
  if (m_matchNames) f.bStrictNameComparison = *m_matchNames;
  if (m_skipHidden) f.bSkipHiddenFiles = *m_skipHidden;
  if (m_skipReadOnly) f.bSkipReadOnlyFiles = *m_skipReadOnly;
  if (m_skipSystem) f.bSkipSystemFiles = *m_skipSystem;
  if (m_skipROM) f.bSkipROMFiles = *m_skipROM;
  if (m_skipRAM) f.bSkipRAM = *m_skipRAM;
  if (m_skipStorage) f.bSkipStorageCards = *m_skipStorage;
}

int DuplicateCommands::Run(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  if (!CheckDeviceFolder(m_strPath)) return kExitError;
  CFSDupFileEnumerator finder;
  ApplyOptions(&finder);
  finder.EnumDuplicateFiles(m_strPath);
  const std::vector<Group> groups = GroupsOf(finder);

  std::vector<std::string> deleted;
  uint64_t qwReclaimed = 0;
  bool bFailed = false;
  if (m_bDelete) {
    const std::vector<DupFileEntry>& entries = finder.Entries();
    for (const Group& group : groups) {
      for (size_t k = 1; k < group.members.size(); ++k) {
        const DupFileEntry& duplicate = entries[group.members[k]];
        if (DeleteDuplicate(entries[group.members[0]], duplicate, finder.filters.bCRCCheck)) {
          deleted.push_back(duplicate.FullPath());
          qwReclaimed += group.qwSize;
        } else {
          bFailed = true;
        }
      }
    }
  }

  if (m_bJson) {
    ordered_json list = ordered_json::array();
    for (const Group& group : groups) list.push_back({{"size", group.qwSize}, {"files", PathsOf(finder, group)}});
    ordered_json out = {{"groups", list},
                        {"filesSeen", finder.FilesSeen()},
                        {"filesCompared", finder.Entries().size()},
                        {"duplicates", finder.Duplicates()},
                        {"duplicateBytes", finder.DuplicateBytes()}};
    if (m_bDelete) {
      out["deleted"] = deleted;
      out["bytesReclaimed"] = qwReclaimed;
    }
    std::cout << out.dump(2) << "\n";
  } else {
    for (const Group& group : groups) {
      std::cout << fmt::format("{} bytes:\n", group.qwSize);
      const std::vector<std::string> paths = PathsOf(finder, group);
      for (size_t k = 0; k < paths.size(); ++k)
        std::cout << fmt::format("  {}{}\n", paths[k], k == 0 ? "  (master)" : "");
    }
    std::cout << fmt::format("{} files seen, {} compared, {} duplicates occupying {} bytes\n", finder.FilesSeen(),
                             finder.Entries().size(), finder.Duplicates(), finder.DuplicateBytes());
    if (m_bDelete) std::cout << fmt::format("{} deleted, {} bytes reclaimed\n", deleted.size(), qwReclaimed);
  }
  return bFailed ? kExitErrorRows : kExitOk;
}

}  // namespace cli
