#include "cli/DuplicateCommands.h"

#include <fmt/format.h>

#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>
#include <unordered_map>
#include <vector>

#include "app/Cfg.h"
#include "app/SizeText.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/ProgressLine.h"
#include "cli/ReportRows.h"
#include "cli/Switches.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"
#include "tools/duplicates/CDupFileReport.h"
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

ordered_json ScanJson(const CFSDupFileEnumerator& finder, const std::vector<Group>& groups) {
  ordered_json list = ordered_json::array();
  for (const Group& group : groups) list.push_back({{"size", group.qwSize}, {"files", PathsOf(finder, group)}});
  return {{"groups", list},
          {"filesSeen", finder.FilesSeen()},
          {"filesCompared", finder.Entries().size()},
          {"duplicates", finder.Duplicates()},
          {"duplicateBytes", finder.DuplicateBytes()}};
}

// Why a duplicate may not be deleted now, checked just before: empty
// while it is still the file the scan listed and holds its master's bytes.
// bCompared: the scan compared their bytes, so bytes that differ now
// changed since.
std::string Refusal(const DupFileEntry& master, const DupFileEntry& duplicate, bool bCompared) {
  using Check = CFSDupFileEnumerator::DeleteCheck;
  const std::string kept = master.FullPath();
  switch (CFSDupFileEnumerator::CheckBeforeDelete(master, duplicate)) {
    case Check::kSafe: return "";
    case Check::kProtected: return "is one of the program's own files";
    case Check::kGone: return "is gone";
    case Check::kNotListed: return "is no longer the file the scan listed";
    case Check::kKeptChanged:
      return fmt::format("would be the last copy: \"{}\" is gone or no longer the file the scan listed", kept);
    case Check::kSameFile: return fmt::format("is \"{}\" under another name", kept);
    case Check::kDiffers:
      return fmt::format("{} \"{}\"", bCompared ? "no longer equals" : "does not hold the same bytes as", kept);
  }
  return "";
}

}  // namespace

DuplicateCommands::DuplicateCommands(CLI::App& app) {
  m_duplicates = app.add_subcommand("duplicates", "find files of equal content below a folder, or delete duplicates");
  m_duplicates->add_option("PATH", m_strPath, "a device folder, such as \"\\\" or \"\\Storage Card\\DCIM\"")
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
  m_duplicates->add_flag("--json", m_bJson, "print JSON");
  m_delete = m_duplicates->add_subcommand(
      "delete",
      "delete duplicates that a fresh scan of PATH with the same options lists, each after checking again that it "
      "is still the file the scan listed and equals its master byte for byte; masters are kept");
  // The scan's options may follow the delete too.
  m_delete->fallthrough();
  m_confirm.AddTo(m_delete, "FILE", "a duplicate as the scan lists it", "--all", "every duplicate, keeping each master")
      ->transform(DevicePathArgument());
}

bool DuplicateCommands::Parsed() const { return m_duplicates->parsed(); }

void DuplicateCommands::ApplyOptions(CFSDupFileEnumerator* pFinder) const {
  DupFinderFilters& f = pFinder->filters;
  // The settings fill every filter first, and the options then replace single ones; the other way
  // round they would be lost. Each test below asks whether the option was given, not for its
  // value, so --min-size 0 or a switch set to 0 overrides as well.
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
  if (m_strPath.empty()) {
    std::cerr << "klemmick-cli: duplicates needs PATH, the folder to scan (before delete too)\n";
    return kExitError;
  }
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  if (!CheckDeviceFolder(m_strPath)) return kExitError;
  CFSDupFileEnumerator finder;
  ApplyOptions(&finder);
  {
    ProgressLine progress("Collecting files");
    finder.SetSink(&progress);
    finder.EnumDuplicateFiles(m_strPath);
    finder.SetSink(nullptr);
  }
  if (m_delete->parsed()) return Delete(finder);
  const std::vector<Group> groups = GroupsOf(finder);
  if (m_bJson) {
    WriteJson(ScanJson(finder, groups));
    return kExitOk;
  }
  for (const Group& group : groups) {
    std::cout << fmt::format("{} bytes:\n", group.qwSize);
    const std::vector<std::string> paths = PathsOf(finder, group);
    for (size_t k = 0; k < paths.size(); ++k)
      std::cout << fmt::format("  {}{}\n", paths[k], k == 0 ? "  (master)" : "");
  }
  std::cout << fmt::format("{} files seen, {} compared, {} duplicates occupying {} bytes\n", finder.FilesSeen(),
                           finder.Entries().size(), finder.Duplicates(), finder.DuplicateBytes());
  return kExitOk;
}

bool DuplicateCommands::Choose(const CFSDupFileEnumerator& finder, std::vector<Doomed>* pChosen) const {
  const std::vector<DupFileEntry>& entries = finder.Entries();
  if (m_confirm.Bulk()) {
    for (size_t i = 0; i < entries.size(); ++i)
      if (entries[i].bDuplicate && !entries[i].IsMaster(i)) pChosen->push_back({i, size_t(entries[i].nMaster)});
    return true;
  }
  std::unordered_map<std::string, size_t> listed;  // folded path -> entry
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].bDuplicate) listed.emplace(platform::FoldCase(entries[i].FullPath()), i);
  std::set<size_t> named;
  for (const std::string& path : m_confirm.Items()) {
    const auto it = listed.find(platform::FoldCase(path));
    if (it == listed.end()) {
      std::cerr << "klemmick-cli: \"" << path << "\" is not a duplicate that a scan of \"" << m_strPath
                << "\" lists now; nothing was deleted\n";
      return false;
    }
    const size_t i = it->second;
    if (entries[i].IsMaster(i)) {
      std::cerr << "klemmick-cli: \"" << path << "\" is the master of its group, which is always kept; nothing was "
                << "deleted\n";
      return false;
    }
    if (named.insert(i).second) pChosen->push_back({i, size_t(entries[i].nMaster)});
  }
  return true;
}

int DuplicateCommands::Delete(const CFSDupFileEnumerator& finder) {
  std::vector<Doomed> chosen;
  if (!Choose(finder, &chosen)) return kExitError;
  const std::vector<DupFileEntry>& entries = finder.Entries();
  uint64_t qwBytes = 0;
  for (const Doomed& doomed : chosen) qwBytes += entries[doomed.nEntry].qwSize;
  int nExit = kExitOk;
  const std::string what = fmt::format("{} duplicate file{} ({})", chosen.size(), chosen.size() == 1 ? "" : "s",
                                       FormatSize(qwBytes, false, true));
  if (!m_confirm.Confirmed(what, chosen.size(), &nExit)) return nExit;

  CDupFileReport::Figures figures{finder.FilesSeen(), finder.Duplicates(), finder.DuplicateBytes(), {}, {}};
  bool bFailed = false;
  ProgressLine progress;
  for (size_t k = 0; k < chosen.size(); ++k) {
    progress.Show("Deleting duplicates", k + 1, chosen.size());
    const DupFileEntry& duplicate = entries[chosen[k].nEntry];
    const std::string file = duplicate.FullPath();
    std::string refusal = Refusal(entries[chosen[k].nMaster], duplicate, finder.filters.bCRCCheck);
    if (refusal.empty() && !CFSUtil::DeleteFile(file, "", false))
      refusal = fmt::format("could not be deleted ({})", platform::ErrorCodeText(platform::LastErrorCode()));
    if (!refusal.empty()) {
      progress.Clear();
      std::cerr << "klemmick-cli: \"" << file << "\" " << refusal << ", not deleted\n";
      bFailed = true;
      continue;
    }
    figures.deletedNames.push_back(file);
    figures.deletedSizes.push_back(duplicate.qwSize);
  }
  progress.Clear();
  const std::vector<CDupFileReport::Row> rows = CDupFileReport::Rows(figures);
  if (m_bJson) {
    ordered_json out = ScanJson(finder, GroupsOf(finder));
    out["deleted"] = figures.deletedNames;
    out["bytesReclaimed"] = std::accumulate(figures.deletedSizes.begin(), figures.deletedSizes.end(), uint64_t{0});
    out["report"] = RowsJson(rows);
    WriteJson(out);
  } else {
    PrintRows(rows);
  }
  return bFailed ? kExitErrorRows : kExitOk;
}

}  // namespace cli
