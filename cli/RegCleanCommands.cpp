#include "cli/RegCleanCommands.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/ProgressEvents.h"
#include "app/RegHelpers.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/ProgressLine.h"
#include "cli/ReportRows.h"
#include "tools/regclean/CRegCleanup.h"
#include "tools/regclean/CRegCleanupDeleter.h"
#include "tools/regclean/CRegCleanupReport.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

// An option that was not given leaves the setting alone; one given as false writes 0 even where
// the configuration has 1.
void Override(uint32_t* pSetting, const std::optional<bool>& value) {
  if (value) *pSetting = *value ? 1 : 0;
}

ordered_json EntriesJson(const std::vector<REGCLEANUPENTRY>& entries) {
  ordered_json list = ordered_json::array();
  for (const REGCLEANUPENTRY& entry : entries) {
    list.push_back({{"name", CRegCleanupReport::EntryName(entry)},
                    {"root", entry.IsFile() ? "" : std::string(RegRootText(entry.hRoot))},
                    {"path", entry.strPath},
                    {"value", entry.strValueName},
                    {"reason", entry.dwReason},
                    {"argument", entry.strArgument}});
  }
  return list;
}

void PrintEntries(const std::vector<REGCLEANUPENTRY>& entries) {
  std::cout << fmt::format("{:<14}  {}  {}\n", "Type:", "Name:", "Reason:");
  for (const REGCLEANUPENTRY& entry : entries) {
    std::cout << fmt::format("{:<14}  {}  {}\n", CRegCleanupReport::EntryType(entry),
                             CRegCleanupReport::EntryName(entry),
                             CRegCleanup::ReasonText(entry.dwReason, entry.strArgument));
  }
}

// The check under way, as the scanner's events name it, with its keys and
// findings so far on the progress line; then, for a delete, each item as
// it is deleted.
class RegCleanProgress : public IProgressSink, public IRegScanProgress {
 public:
  explicit RegCleanProgress(size_t toDelete = 0) : m_toDelete(toDelete) {}
  void Notify(const char*, const char*, uint32_t, uint32_t, uint32_t dwEvent, uint32_t, uint32_t) override {
    switch (dwEvent) {
      case kEventRegCheckComClasses: m_what = "Checking COM classes"; break;
      case kEventRegCheckInstallations: m_what = "Checking installed applications"; break;
      case kEventRegCheckFileTypes: m_what = "Checking file types"; break;
      case kEventRegCheckEmptyKeys: m_what = "Looking for empty keys"; break;
      default: break;
    }
  }
  void OnKeysExamined(uint32_t dwKeys, uint32_t dwTotal, uint32_t dwFound) override {
    m_line.Show(fmt::format("{}: keys {}, {} found", m_what, ProgressLine::Counted(dwKeys, dwTotal), dwFound));
  }
  void OnItem(const REGCLEANUPENTRY& entry) {
    m_line.Show("Deleting", ++m_deleted, m_toDelete, CRegCleanupReport::EntryName(entry));
  }

 private:
  ProgressLine m_line;
  const char* m_what = "";
  size_t m_toDelete;
  size_t m_deleted = 0;
};

}  // namespace

RegCleanCommands::RegCleanCommands(CLI::App& app) {
  m_regclean = app.add_subcommand("regclean", "find (and delete) invalid registry entries and left-over files");
  m_regclean->add_flag("--json", m_bJson, "print JSON");
  m_regclean->add_option("--clsids", m_clsids, "check COM classes (RC_CLSIDs)");
  m_regclean->add_option("--bad-app-info", m_badAppInfo, "check application installations (RC_BadAppInfo)");
  m_regclean->add_option("--orphaned-settings", m_orphanedSetting,
                         "look for settings keys of broken installations (RC_OrphanedSetting)");
  m_regclean->add_option("--invalid-files", m_invalidFiles, "list left-over setup files (RC_InvalidFiles)");
  m_regclean->add_option("--empty-open-keys", m_emptyOpenKeys,
                         "report open keys without a command (RC_EmptyOpenKeys)");
  m_regclean->add_option("--invalid-mime-types", m_invalidMimeTypes,
                         "check file types and extensions (RC_InvalidMimeTypes)");
  m_regclean->add_option("--empty-keys", m_emptyKeys, "look for keys without values (RC_EmptyKeys)");
  m_delete = m_regclean->add_subcommand(
      "delete",
      "delete findings that a fresh scan with the same checks still finds, after writing every key and value to a "
      ".reg backup, and print the report");
  m_delete->fallthrough();
  m_confirm.AddTo(m_delete, "ITEM",
                  "a finding as the list prints its name: \"[HKEY_...\\Key]\", \"[HKEY_...\\Key]:Value\" or a file's "
                  "device path",
                  "--all", "everything found");
  m_delete
      ->add_option("--backup", m_strBackup,
                   "the device path of the .reg backup (default: a new file named by date and time in the folder "
                   "Backup of the program's folder)")
      ->type_name("FILE")
      ->transform(DevicePathArgument());
}

bool RegCleanCommands::Parsed() const { return m_regclean->parsed(); }

RegistryCleanupSettings RegCleanCommands::Settings() const {
  RegistryCleanupSettings settings = g_Cfg.registryCleanup;
  Override(&settings.dwCLSIDs, m_clsids);
  Override(&settings.dwBadAppInfo, m_badAppInfo);
  Override(&settings.dwOrphanedSetting, m_orphanedSetting);
  Override(&settings.dwInvalidFiles, m_invalidFiles);
  Override(&settings.dwEmptyOpenKeys, m_emptyOpenKeys);
  Override(&settings.dwInvalidMimeTypes, m_invalidMimeTypes);
  Override(&settings.dwEmptyKeys, m_emptyKeys);
  return settings;
}

int RegCleanCommands::Run(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  const RegistryCleanupSettings settings = Settings();
  std::vector<REGCLEANUPENTRY> entries;
  {
    RegCleanProgress progress;
    CRegCleanup scanner;
    scanner.SetSettings(settings);
    scanner.SetEntries(&entries);
    scanner.SetSink(&progress);
    scanner.SetProgress(&progress);
    scanner.Enumerate();
  }
  if (m_delete->parsed()) return Delete(entries, settings);
  if (m_bJson) {
    WriteJson(ordered_json{{"entries", EntriesJson(entries)}});
  } else {
    PrintEntries(entries);
  }
  return kExitOk;
}

int RegCleanCommands::Delete(const std::vector<REGCLEANUPENTRY>& entries, const RegistryCleanupSettings& settings) {
  std::vector<REGCLEANUPENTRY> confirmed = m_confirm.Bulk() ? entries : std::vector<REGCLEANUPENTRY>();
  for (const std::string& text : m_confirm.Items()) {
    const REGCLEANUPENTRY* entry = CRegCleanupReport::FindByName(entries, text);
    if (!entry) {
      std::cerr << "klemmick-cli: there is no finding '" << text << "' now (" << entries.size()
                << " found); nothing was deleted\n";
      return kExitError;
    }
    const bool bTwice = std::any_of(confirmed.begin(), confirmed.end(),
                                    [&](const REGCLEANUPENTRY& known) { return known.IsSameItem(*entry); });
    if (!bTwice) confirmed.push_back(*entry);
  }
  int nExit = kExitOk;
  const std::string what = fmt::format("{} finding{}", confirmed.size(), confirmed.size() == 1 ? "" : "s");
  if (!m_confirm.Confirmed(what, confirmed.size(), &nExit)) return nExit;
  CRegCleanupDeleter deleter;
  deleter.SetBackupFile(m_strBackup);
  bool bDone = false;
  {
    RegCleanProgress progress(confirmed.size());
    deleter.SetScanProgress(&progress, &progress);
    bDone = deleter.Delete(confirmed, settings, [&](const REGCLEANUPENTRY& entry) { progress.OnItem(entry); });
  }
  const std::vector<CRegCleanupReport::Row> rows = CRegCleanupReport::Rows(entries, deleter);
  if (m_bJson) {
    WriteJson(ordered_json{{"backup", deleter.BackupFile()}, {"report", RowsJson(rows)}});
  } else {
    PrintRows(rows);
  }
  if (!bDone) {
    std::cerr << "klemmick-cli: the registry backup could not be written to \"" << deleter.BackupFile()
              << "\" (" << deleter.BackupError() << "); nothing was deleted\n";
    return kExitError;
  }
  return deleter.Failed().empty() ? kExitOk : kExitErrorRows;
}

}  // namespace cli
