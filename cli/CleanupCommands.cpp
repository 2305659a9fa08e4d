/*
 * Carries out the cleanup subcommands: it expands path tokens, keeps the rule sets, and scans for
 * and deletes what they select. The constructor ties the options to members, and Run boots the
 * device and hands over to the one method whose subcommand was parsed. Names are looked up through
 * FindRuleSet, and both Scan and Delete select through ScanNow, so a deletion works on a list made
 * in the same run. Names and items are checked before the user is asked to confirm, and only then
 * is anything deleted.
 */
#include "cli/CleanupCommands.h"

#include <fmt/format.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/SizeText.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/ProgressLine.h"
#include "cli/ReportRows.h"
#include "platform/ErrorCodes.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"
#include "tools/cleanup/CleanupDeleter.h"
#include "tools/cleanup/CleanupReport.h"
#include "tools/cleanup/CollectResultList.h"
#include "tools/cleanup/ExpandTokens.h"
#include "tools/cleanup/FSCollect.h"
#include "tools/cleanup/PathTokens.h"
#include "tools/cleanup/RuleSetFolder.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

constexpr char kTokenDelimiter = '%';

// Returns the exit code so that a caller can print and leave in one statement.
int Fail(const std::string& message) {
  std::cerr << "klemmick-cli: " << message << "\n";
  return kExitError;
}

// A save refused because another rule set holds the name (in any case),
// or one that failed.
int FailToSave(const std::string& name, const std::string& takenBase, const std::string& failure) {
  // Reads the error code the failed save left behind, so it has to be called right after the save,
  // before another platform call can change that code.
  if (platform::LastErrorCode() != platform::kErrorAlreadyExists) return Fail(failure);
  return Fail("a rule set named '" + name + "' exists already (" + takenBase + ".fsc); nothing was changed");
}

// "1 file", "2 files".
std::string Counted(uint32_t count, const char* noun) {
  // Only 1 takes the singular; 0 gives "0 files".
  return fmt::format("{} {}{}", count, noun, count == 1 ? "" : "s");
}

// Resolves like the collector and remembers the token it could not.
class RecordingResolver : public ITokenResolver {
 public:
  // The real work is left to the path tokens. A refused token is kept because the expansion itself
  // gives back only a text, from which Expand could not tell what went wrong.
  bool ResolveToken(std::string_view token, std::string* value) override {
    if (m_tokens.ResolveToken(token, value)) return true;
    m_strRefused = token;
    return false;
  }
  const std::string& Refused() const { return m_strRefused; }

 private:
  CPathTokens m_tokens;
  std::string m_strRefused;
};

// The rule set a name stands for: the one of that name, or else the one of
// that file; an error when none or several are.
[[nodiscard]] bool FindRuleSet(const std::string& name, CRuleSetFolder::Entry* pEntry, std::string* error) {
  // An exact name goes before a file name, and the file names are tried only when no set has the
  // name. With one set named "temp" and another kept in the file "temp", the text "temp" means the
  // first. Names are compared with case, files without.
  const std::vector<CRuleSetFolder::Entry> entries = CRuleSetFolder::List();
  std::vector<CRuleSetFolder::Entry> named;
  for (const CRuleSetFolder::Entry& entry : entries)
    if (entry.strName == name) named.push_back(entry);
  if (named.empty()) {
    for (const CRuleSetFolder::Entry& entry : entries)
      if (platform::EqualsNoCase(entry.strFile, name)) named.push_back(entry);
  }
  // The entry is filled in only here; on failure the caller's entry stays as it was and the error
  // text is set.
  if (named.size() == 1) {
    *pEntry = named[0];
    return true;
  }
  if (named.empty()) {
    *error = "no rule set named '" + name + "'";
    return false;
  }
  *error = "several rule sets are named '" + name + "'; name one by its file:";
  for (const CRuleSetFolder::Entry& entry : named) *error += " " + entry.strFile;
  return false;
}

// The keys repeat the record's member names, so renaming one here changes the output that scripts
// read.
ordered_json FolderRulesJson(const std::vector<FolderRule>& rules) {
  ordered_json list = ordered_json::array();
  for (const FolderRule& r : rules)
    list.push_back({{"strName", r.strName},
                    {"strPath", r.strPath},
                    {"strExpandedPath", r.strExpandedPath},
                    {"bEnabled", r.bEnabled},
                    {"bIncludeFilesInSubfolders", r.bIncludeFilesInSubfolders},
                    {"bIncludeSubfolders", r.bIncludeSubfolders},
                    {"bIncludeRoot", r.bIncludeRoot},
                    {"bEmptyFoldersOnly", r.bEmptyFoldersOnly},
                    {"dwReserved", r.dwReserved}});
  return list;
}

ordered_json FileRulesJson(const std::vector<FileRule>& rules) {
  ordered_json list = ordered_json::array();
  for (const FileRule& r : rules)
    list.push_back({{"strName", r.strName}, {"strMask", r.strMask}, {"bEnabled", r.bEnabled}, {"dwReserved", r.dwReserved}});
  return list;
}

// The rule set in keys of its own; its rules are printed as the records they
// are.
ordered_json RuleSetJson(const CFSCollect& c, const std::string& file) {
  // The size bounds and dates are printed whatever the flags say. A reader of the JSON has to look
  // at the flags to know whether a size bound is in force, while PrintRuleSet leaves out a size
  // that is not.
  const CFSCollect::AttributeMasks& masks = c.GetAttributeMasks();
  return {
      {"name", c.GetName()},
      {"file", file},
      {"enabled", c.IsEnabled()},
      {"startFolder", c.GetStartFolder()},
      {"globalMask", c.GetGlobalMask()},
      {"includeSubfolders", c.GetIncludeSubfolders()},
      {"flags", c.GetFlags()},
      {"accessedAfter", c.GetAccessedAfter()},
      {"accessedBefore", c.GetAccessedBefore()},
      {"minSize", c.GetMinSize()},
      {"maxSize", c.GetMaxSize()},
      {"folderAttributesInclude", masks.dwFolderInclude},
      {"fileAttributesInclude", masks.dwFileInclude},
      {"folderAttributesExclude", masks.dwFolderExclude},
      {"fileAttributesExclude", masks.dwFileExclude},
      {"includeFolders", FolderRulesJson(c.IncludeFolders())},
      {"excludeFolders", FolderRulesJson(c.ExcludeFolders())},
      {"includeFiles", FileRulesJson(c.IncludeFiles())},
      {"excludeFiles", FileRulesJson(c.ExcludeFiles())},
  };
}

void PrintRuleSet(const CFSCollect& c, const std::string& file) {
  // Pads the label to 16 columns so that the values line up; a longer label would push its value
  // to the right.
  const auto row = [](const std::string& label, const std::string& value) {
    std::cout << fmt::format("{:<16} {}\n", label, value);
  };
  row("Name:", c.GetName());
  row("File:", file);
  row("Enabled:", c.IsEnabled() ? "yes" : "no");
  row("Start folder:", c.GetStartFolder());
  row("Global mask:", c.GetGlobalMask());
  row("Sub-folders:", c.GetIncludeSubfolders() ? "yes" : "no");
  // Two hex digits at least: flags of 3 print as 0x03.
  row("Flags:", fmt::format("0x{:02x}", c.GetFlags()));
  if (c.GetFlags() & CFSCollect::kMinSize) row("Min file size:", std::to_string(c.GetMinSize()));
  if (c.GetFlags() & CFSCollect::kMaxSize) row("Max file size:", std::to_string(c.GetMaxSize()));
  // An empty expanded path is shown as "nothing", which tells the user that the rule's path led to
  // no folder here. The switches that are off are left out, apart from "disabled".
  const auto folders = [&](const char* kind, const std::vector<FolderRule>& rules) {
    for (const FolderRule& r : rules)
      row(kind, fmt::format("{} -> {} ({}{}{}{}{})", r.strPath, r.strExpandedPath.empty() ? "nothing" : r.strExpandedPath,
                            r.bEnabled ? "enabled" : "disabled", r.bIncludeRoot ? ", root" : "",
                            r.bIncludeSubfolders ? ", sub-folders" : "",
                            r.bIncludeFilesInSubfolders ? ", files in sub-folders" : "",
                            r.bEmptyFoldersOnly ? ", empty folders only" : ""));
  };
  const auto files = [&](const char* kind, const std::vector<FileRule>& rules) {
    for (const FileRule& r : rules) row(kind, fmt::format("{} ({})", r.strMask, r.bEnabled ? "enabled" : "disabled"));
  };
  folders("Include folder:", c.IncludeFolders());
  folders("Exclude folder:", c.ExcludeFolders());
  files("Include file:", c.IncludeFiles());
  files("Exclude file:", c.ExcludeFiles());
}

// What the rule sets select now: the named ones, or every enabled one.
[[nodiscard]] bool ScanNow(const std::vector<std::string>& sets, CCollectResultList* pResults) {
  // The sets are settled before the first scan starts, so a wrong name late in the list fails
  // before any time is spent. With no names given, the enabled sets are taken.
  std::vector<CRuleSetFolder::Entry> chosen;
  if (sets.empty()) {
    for (const CRuleSetFolder::Entry& entry : CRuleSetFolder::List())
      if (entry.bEnabled) chosen.push_back(entry);
  }
  for (const std::string& name : sets) {
    CRuleSetFolder::Entry entry;
    std::string error;
    if (!FindRuleSet(name, &entry, &error)) {
      Fail(error);
      return false;
    }
    // A disabled set is skipped with a message and is no failure. If every named set is disabled
    // the scan succeeds with an empty list.
    if (!entry.bEnabled) {
      std::cerr << "klemmick-cli: rule set '" << name << "' is disabled; enable it to scan with it\n";
      continue;
    }
    chosen.push_back(entry);
  }
  // One collector serves all the sets in turn and adds to the same result list.
  CFSCollect collect;
  ProgressLine progress;
  collect.SetSink(&progress);
  for (size_t i = 0; i < chosen.size(); ++i) {
    progress.Count(fmt::format("Scanning with '{}' ({} of {})", chosen[i].strName, i + 1, chosen.size()));
    // Clears the rules of the set before, which would otherwise be at risk of mixing with those
    // loaded next.
    collect.ResetRuleSet();
    if (collect.LoadFromFile(chosen[i].strFile)) collect.CollectFiles(false, pResults);
  }
  return true;
}

// The deleter's wait-window lines ("File 3 of 10 (...), ... reclaimed so
// far...") on the progress line.
class DeleteProgress : public ICleanupProgress {
 public:
  // Shows only the details; the path in the first argument is dropped to keep to one line.
  void OnDeleting(const std::string&, const std::string& details) override { m_line.Show(details); }

 private:
  ProgressLine m_line;
};

void PrintScan(const CCollectResultList& results, bool bJson) {
  // The totals are taken from the deleter's own count, so a scan and the deletion report reckon
  // files, folders and bytes alike.
  CleanupOutcome totals;
  CCleanupDeleter::CountMatches(results.Items(), &totals);
  if (bJson) {
    ordered_json items = ordered_json::array();
    for (const CollectResult& item : results.Items())
      items.push_back({{"path", item.strPath},
                       {"size", item.qwSize},
                       {"folder", item.bFolder},
                       {"reasons", item.strMatchingRules}});
    const ordered_json scan = {{"items", items},
                               {"files", totals.dwMatchingFiles},
                               {"folders", totals.dwMatchingFolders},
                               {"bytes", totals.qwTotalBytes}};
    // The whole result is one JSON object, and the return keeps the text lines out of it.
    WriteJson(scan);
    return;
  }
  for (const CollectResult& item : results.Items())
    std::cout << fmt::format("{}{}  {}  {}\n", item.strPath, item.bFolder ? "\\" : "",
                             item.bFolder ? std::string("<folder>") : std::to_string(item.qwSize),
                             item.strMatchingRules);
  std::cout << fmt::format("{} and {}, {} bytes ({})\n", Counted(totals.dwMatchingFiles, "file"),
                           Counted(totals.dwMatchingFolders, "folder"), totals.qwTotalBytes,
                           FormatSize(totals.qwTotalBytes, false, true));
}

}  // namespace

// Several subcommands write to the same member, such as m_strName and m_bJson. That works because
// each level requires exactly one subcommand, so one command's options are filled in per run. A
// new subcommand needs its own test in Run, or it would end up in Change.
CleanupCommands::CleanupCommands(CLI::App& app) {
  m_cleanup = app.add_subcommand("cleanup", "file system cleanup: path tokens, rule sets, scan and delete");
  m_cleanup->require_subcommand(1);

  m_expand = m_cleanup->add_subcommand("expand", "show the path a text with %TOKENS% stands for");
  m_expand->add_option("TEXT", m_strText, "such as \"%WINDOWS%\\Temp\" or \"\\%CARD1%\\DCIM\"")->required();

  CLI::App* rules = m_cleanup->add_subcommand("rules", "list, show, add and change rule sets");
  rules->require_subcommand(1);
  m_list = rules->add_subcommand("list", "list the rule sets");
  m_list->add_flag("--json", m_bJson, "print JSON");
  m_show = rules->add_subcommand("show", "show a rule set with its rules");
  m_show->add_option("NAME", m_strName, "the rule set's name (or its file's name)")->required();
  m_show->add_flag("--json", m_bJson, "print JSON");

  m_add = rules->add_subcommand("add", "add a rule set");
  m_add->add_option("NAME", m_strName, "the rule set's name")->required();
  m_add->add_option("--start", m_strStart, "the folder the walk starts at; may hold %TOKENS%")->required();
  m_add->add_option("--include-file", m_includeFiles, "collect files whose names match the mask");
  m_add->add_option("--exclude-file", m_excludeFiles, "never collect files whose names match the mask");
  m_add->add_option("--include-folder", m_includeFolders, "collect the files in and below the folder");
  m_add->add_option("--exclude-folder", m_excludeFolders, "never collect anything in or below the folder");
  m_add->add_flag("--empty-only", m_bEmptyOnly, "the include folders collect their empty sub-folders instead");
  // Kept as a number and not a flag, so that the user can write --recurse 0 to turn the walk of
  // the sub-folders off.
  m_add->add_option("--recurse", m_nRecurse, "walk the sub-folders of the start folder (default 1)")
      ->check(CLI::IsMember({0, 1}));
  m_add->add_option("--min-size", m_minSize, "collect only files of at least N bytes");
  m_add->add_option("--max-size", m_maxSize, "collect only files of at most N bytes");

  m_enable = rules->add_subcommand("enable", "take a rule set into scans");
  m_disable = rules->add_subcommand("disable", "leave a rule set out of scans");
  // Both commands take the same argument, and Change tells them apart by asking which was parsed.
  for (CLI::App* command : {m_enable, m_disable})
    command->add_option("NAME", m_strName, "the rule set's name (or its file's name)")->required();
  m_remove = rules->add_subcommand("delete", "delete rule sets");
  m_ruleSets.AddTo(m_remove, "NAME", "a rule set's name (or its file's name)", "--all", "every rule set");
  m_rename = rules->add_subcommand("rename", "rename a rule set (its file follows the name)");
  m_rename->add_option("NAME", m_strName, "the rule set's name (or its file's name)")->required();
  m_rename->add_option("NEW", m_strNewName, "the new name")->required();

  m_scan = m_cleanup->add_subcommand("scan", "list what the rule sets select now; nothing is changed");
  m_delete = m_cleanup->add_subcommand(
      "delete", "delete items that a fresh scan with the same rule sets selects, each checked again just before");
  // Scan and delete share the option, so the same --set words select with the same rule sets in
  // both.
  for (CLI::App* command : {m_scan, m_delete})
    command->add_option("--set", m_sets, "scan with this rule set only (repeatable); default: every enabled one");
  m_scan->add_flag("--json", m_bJson, "print JSON");
  // Each ITEM passes through the path transform while the command line is parsed, before Delete
  // looks it up among the results.
  m_confirm.AddTo(m_delete, "ITEM", "a selected file or folder, by its full path", "--all", "every selected item")
      ->transform(DevicePathArgument());
}

bool CleanupCommands::Parsed() const { return m_cleanup->parsed(); }

int CleanupCommands::Run(const std::string& device) {
  // The session is a local of Run, so it lives until the chosen method has returned; the methods
  // below rely on a booted device.
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  if (m_expand->parsed()) return Expand();
  if (m_list->parsed()) return List();
  if (m_show->parsed()) return Show();
  if (m_add->parsed()) return Add();
  if (m_scan->parsed()) return Scan();
  if (m_delete->parsed()) return Delete();
  if (m_remove->parsed()) return DeleteRuleSets();
  // What is left is enable, disable and rename, which all start by finding one rule set.
  return Change();
}

int CleanupCommands::Expand() const {
  RecordingResolver resolver;
  std::string text = m_strText;
  // Works on a copy, because the messages below quote the text as the user typed it.
  ExpandTokens(&text, &resolver, kTokenDelimiter);
  // An empty result from a text that was not empty is how a failed expansion shows. An empty TEXT
  // is no error and prints an empty line.
  if (text.empty() && !m_strText.empty()) {
    // With no refused token the resolver had nothing to turn down, so the fault lies in the text:
    // a lone '%' as in "50%", for example.
    if (resolver.Refused().empty()) return Fail("cannot expand '" + m_strText + "': a '%' is not followed by a token name");
    return Fail("cannot expand '" + m_strText + "': the token %" + resolver.Refused() +
                "% does not resolve to a usable folder on this device");
  }
  std::cout << text << "\n";
  return kExitOk;
}

int CleanupCommands::List() const {
  const std::vector<CRuleSetFolder::Entry> entries = CRuleSetFolder::List();
  // With no rule sets the JSON form still prints an empty array, while the text form prints
  // nothing.
  if (m_bJson) {
    ordered_json list = ordered_json::array();
    for (const CRuleSetFolder::Entry& e : entries)
      list.push_back({{"strName", e.strName}, {"strFile", e.strFile}, {"bEnabled", e.bEnabled}});
    WriteJson(list);
    return kExitOk;
  }
  for (const CRuleSetFolder::Entry& e : entries)
    std::cout << fmt::format("{:<8} {}  ({}.fsc)\n", e.bEnabled ? "enabled" : "disabled", e.strName, e.strFile);
  return kExitOk;
}

int CleanupCommands::Show() const {
  CRuleSetFolder::Entry entry;
  std::string error;
  if (!FindRuleSet(m_strName, &entry, &error)) return Fail(error);
  CFSCollect collect;
  // A set can be listed and still fail to load, so this is checked apart from the lookup.
  if (!collect.LoadFromFile(entry.strFile)) return Fail("rule set '" + m_strName + "' could not be read");
  if (m_bJson) {
    WriteJson(RuleSetJson(collect, entry.strFile));
  } else {
    PrintRuleSet(collect, entry.strFile);
  }
  return kExitOk;
}

int CleanupCommands::Add() const {
  // The input is checked in full before a collector is filled, and the save comes last, so a
  // refused command leaves no rule set behind.
  if (m_strName.empty()) return Fail("a rule set needs a name");
  if (m_strStart.empty()) return Fail("--start needs a folder");
  for (const auto* list : {&m_includeFiles, &m_excludeFiles, &m_includeFolders, &m_excludeFolders})
    for (const std::string& text : *list)
      if (text.empty()) return Fail("a mask or folder of a rule cannot be empty");
  // The bounds are compared only when both were given. Equal bounds pass: 100 and 100 leave the
  // single size 100.
  if (m_minSize && m_maxSize && *m_minSize > *m_maxSize) return Fail("--min-size is above --max-size");

  CFSCollect collect;
  collect.SetName(m_strName);
  collect.SetStartFolder(m_strStart);
  collect.SetIncludeSubfolders(m_nRecurse != 0);
  uint32_t flags = 0;
  // Tests whether the option was given, not its value, so --min-size 0 sets the flag too. The flag
  // is what marks a bound as set; the size alone does not.
  if (m_minSize) {
    flags |= CFSCollect::kMinSize;
    collect.SetMinSize(*m_minSize);
  }
  if (m_maxSize) {
    flags |= CFSCollect::kMaxSize;
    collect.SetMaxSize(*m_maxSize);
  }
  collect.SetFlags(flags);
  // Each add call stands before the &&, so it runs even after an earlier one failed. Written the
  // other way round, the first failure would skip the remaining calls. One failure anywhere leaves
  // the result false.
  bool bAdded = true;
  // The path serves as the rule's name too. --empty-only turns one switch off and two on, for all
  // the include folders of the command together.
  for (const std::string& path : m_includeFolders)
    bAdded = collect.AddIncludeFolder(path, path, !m_bEmptyOnly, m_bEmptyOnly, false, true, m_bEmptyOnly, 0) && bAdded;
  for (const std::string& path : m_excludeFolders)
    bAdded = collect.AddExcludeFolder(path, path, true, true, 0) && bAdded;
  for (const std::string& mask : m_includeFiles) bAdded = collect.AddIncludeFileRule(mask, mask, true, 0) && bAdded;
  for (const std::string& mask : m_excludeFiles) bAdded = collect.AddExcludeFileRule(mask, mask, true, 0) && bAdded;
  if (!bAdded) return Fail(fmt::format("a rule set holds at most {} rules of each kind", CFSCollect::kMaxRules));
  std::string base;
  // A taken name is refused, not altered. On success base holds the new set's file name, and on a
  // refusal it is used to name the file of the set in the way.
  if (!CRuleSetFolder::SaveNew(collect, &base, CRuleSetFolder::TakenName::kRefuse))
    return FailToSave(m_strName, base, "rule set '" + m_strName + "' could not be saved");
  std::cout << "Added rule set '" << m_strName << "' (" << base << ".fsc)\n";
  return kExitOk;
}

int CleanupCommands::Change() const {
  CRuleSetFolder::Entry entry;
  std::string error;
  if (!FindRuleSet(m_strName, &entry, &error)) return Fail(error);
  if (!m_rename->parsed()) {
    // For enable the argument is true; for disable m_enable was not parsed, so it is false.
    if (!CRuleSetFolder::SetEnabled(entry.strFile, m_enable->parsed()))
      return Fail("rule set '" + m_strName + "' could not be changed");
    std::cout << (m_enable->parsed() ? "Enabled" : "Disabled") << " rule set '" << entry.strName << "'\n";
    return kExitOk;
  }
  if (m_strNewName.empty()) return Fail("a rule set needs a name");
  CFSCollect collect;
  std::string base;
  // The whole set is loaded first because it is written back as a whole: only the name differs,
  // and the rules go along unchanged.
  if (!collect.LoadFromFile(entry.strFile)) return Fail("rule set '" + m_strName + "' could not be read");
  collect.SetName(m_strNewName);
  // The old file name is passed so that the save knows which set is being edited; base receives
  // the name of the file it ends up in.
  if (!CRuleSetFolder::SaveEdited(collect, entry.strFile, &base, CRuleSetFolder::TakenName::kRefuse))
    return FailToSave(m_strNewName, base, "rule set '" + m_strName + "' could not be saved under its new name");
  std::cout << "Renamed rule set '" << entry.strName << "' to '" << m_strNewName << "' (" << base << ".fsc)\n";
  return kExitOk;
}

int CleanupCommands::Scan() const {
  CCollectResultList results;
  // ScanNow has already printed why it failed.
  if (!ScanNow(m_sets, &results)) return kExitError;
  PrintScan(results, m_bJson);
  return kExitOk;
}

int CleanupCommands::Delete() const {
  CCollectResultList results;
  if (!ScanNow(m_sets, &results)) return kExitError;
  // One mark for each result, at the same index. With four results and ITEMs naming the second and
  // the fourth, the marks are false, true, false, true and count is 2. With --all every mark
  // starts as true.
  std::vector<bool> checked(results.Size(), m_confirm.Bulk());
  for (const std::string& path : m_confirm.Items()) {
    const size_t i = results.IndexOf(path);
    // One path outside the fresh scan stops the whole command, before the question and before the
    // first deletion. This also catches an item that was selected earlier but no longer is.
    if (i == CCollectResultList::kNone)
      return Fail("'" + path + "' is not selected by the rule sets now; nothing was deleted");
    // Naming an item twice sets the same mark again, so it is counted once.
    checked[i] = true;
  }
  const size_t count = std::count(checked.begin(), checked.end(), true);
  int nExit = kExitOk;
  const std::string what = fmt::format("{} selected item{}", count, count == 1 ? "" : "s");
  // When the user does not confirm, nExit holds the exit code to leave with.
  if (!m_confirm.Confirmed(what, count, &nExit)) return nExit;
  CleanupOutcome outcome;
  // Counts all the selected items, the unmarked ones included, before the deleter adds to the same
  // outcome.
  CCleanupDeleter::CountMatches(results.Items(), &outcome);
  {
    // The block ends the progress line's life before the report is printed.
    DeleteProgress progress;
    CCleanupDeleter::DeleteSelected(results.Items(), checked, &outcome, &progress);
  }
  PrintRows(CleanupReportRows(outcome));
  // The report is printed in either case. Items that failed give an exit code of their own, so a
  // script can tell a partly done deletion from a command that did not run.
  return outcome.failed.empty() ? kExitOk : kExitErrorRows;
}

int CleanupCommands::DeleteRuleSets() const {
  std::vector<CRuleSetFolder::Entry> chosen;
  if (m_ruleSets.Bulk()) chosen = CRuleSetFolder::List();
  for (const std::string& name : m_ruleSets.Items()) {
    CRuleSetFolder::Entry entry;
    std::string error;
    // All the names are resolved before the question is put, so a wrong one among several leaves
    // every rule set in place.
    if (!FindRuleSet(name, &entry, &error)) return Fail(error + "; nothing was deleted");
    // A set can be given once by name and once by file. The file decides, without regard to case,
    // so the set is counted and deleted once.
    const bool bTwice = std::any_of(chosen.begin(), chosen.end(), [&](const CRuleSetFolder::Entry& known) {
      return platform::EqualsNoCase(known.strFile, entry.strFile);
    });
    if (!bTwice) chosen.push_back(entry);
  }
  int nExit = kExitOk;
  const std::string what = fmt::format("{} rule set{}", chosen.size(), chosen.size() == 1 ? "" : "s");
  if (!m_ruleSets.Confirmed(what, chosen.size(), &nExit)) return nExit;
  bool bFailed = false;
  for (const CRuleSetFolder::Entry& entry : chosen) {
    // A failure is noted and the loop goes on: of three sets with the second failing, the first
    // and third are still deleted and the exit code reports the failure.
    if (!CRuleSetFolder::Delete(entry.strFile)) {
      std::cerr << "klemmick-cli: rule set '" << entry.strName << "' could not be deleted\n";
      bFailed = true;
      continue;
    }
    std::cout << "Deleted rule set '" << entry.strName << "' (" << entry.strFile << ".fsc)\n";
  }
  return bFailed ? kExitErrorRows : kExitOk;
}

}  // namespace cli
