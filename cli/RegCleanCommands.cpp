#include "cli/RegCleanCommands.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/Cfg.h"
#include "app/RegHelpers.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "tools/regclean/CRegCleanup.h"
#include "tools/regclean/CRegCleanupDeleter.h"
#include "platform/Text.h"
#include "tools/regclean/CRegCleanupReport.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

// The most findings one --delete takes.
constexpr int kMaxItems = 1 << 16;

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
  std::cout << fmt::format("{:>4}  {:<14}  {}  {}\n", "#", "Type:", "Name:", "Reason:");
  for (size_t i = 0; i < entries.size(); ++i) {
    const REGCLEANUPENTRY& entry = entries[i];
    std::cout << fmt::format("{:>4}  {:<14}  {}  {}\n", i + 1, CRegCleanupReport::EntryType(entry),
                             CRegCleanupReport::EntryName(entry),
                             CRegCleanup::ReasonText(entry.dwReason, entry.strArgument));
  }
}

void PrintReport(const std::vector<CRegCleanupReport::Row>& rows, bool bJson) {
  if (!bJson) {
    for (const CRegCleanupReport::Row& row : rows) std::cout << fmt::format("{:<40} {}\n", row.strLabel, row.strValue);
    return;
  }
  ordered_json list = ordered_json::array();
  for (const CRegCleanupReport::Row& row : rows)
    list.push_back({{"label", row.strLabel}, {"value", row.strValue}, {"style", row.nStyle}});
  std::cout << ordered_json{{"report", list}}.dump(2) << "\n";
}

// The finding a --delete argument names: its number in this scan's list, or
// its name as the list prints it (a key "[ROOT\path]", a value
// "[ROOT\path]:name", a file by its path).
const REGCLEANUPENTRY* FindNamed(const std::vector<REGCLEANUPENTRY>& entries, const std::string& text) {
  if (!text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const size_t number = std::strtoull(text.c_str(), nullptr, 10);
    return number >= 1 && number <= entries.size() ? &entries[number - 1] : nullptr;
  }
  const std::string file = DevicePath(text);  // "" for a path above the root
  for (const REGCLEANUPENTRY& entry : entries) {
    const bool bNamed = entry.IsFile() ? !file.empty() && platform::EqualsNoCase(DevicePath(entry.strPath), file)
                                       : platform::EqualsNoCase(CRegCleanupReport::EntryName(entry), text);
    if (bNamed) return &entry;
  }
  return nullptr;
}

}  // namespace

RegCleanCommands::RegCleanCommands(CLI::App& app) {
  m_regclean = app.add_subcommand("regclean", "find (and delete) invalid registry entries and left-over files");
  m_regclean->add_flag("--json", m_bJson, "print JSON");
  auto* all = m_regclean->add_flag("--delete-all", m_bDeleteAll, "delete everything found and print the report");
  m_regclean
      ->add_option("--delete", m_delete,
                   "delete these findings, each named as the list prints it (or by its number) and found again "
                   "just before, and print the report")
      ->type_name("ITEM")
      // Names are taken as they are: "[...]" is a key, not a list of values.
      ->expected(1, kMaxItems)
      ->allow_extra_args(false)
      ->excludes(all);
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
}

bool RegCleanCommands::Parsed() const { return m_regclean->parsed(); }

int RegCleanCommands::Run(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  RegistryCleanupSettings settings = g_Cfg.registryCleanup;
  Override(&settings.dwCLSIDs, m_clsids);
  Override(&settings.dwBadAppInfo, m_badAppInfo);
  Override(&settings.dwOrphanedSetting, m_orphanedSetting);
  Override(&settings.dwInvalidFiles, m_invalidFiles);
  Override(&settings.dwEmptyOpenKeys, m_emptyOpenKeys);
  Override(&settings.dwInvalidMimeTypes, m_invalidMimeTypes);
  Override(&settings.dwEmptyKeys, m_emptyKeys);

  std::vector<REGCLEANUPENTRY> entries;
  CRegCleanup scanner;
  scanner.SetSettings(settings);
  scanner.SetEntries(&entries);
  scanner.Enumerate();

  if (!m_bDeleteAll && m_delete.empty()) {
    if (m_bJson) {
      std::cout << ordered_json{{"entries", EntriesJson(entries)}}.dump(2) << "\n";
    } else {
      PrintEntries(entries);
    }
    return kExitOk;
  }
  std::vector<REGCLEANUPENTRY> confirmed = m_bDeleteAll ? entries : std::vector<REGCLEANUPENTRY>();
  for (const std::string& text : m_delete) {
    const REGCLEANUPENTRY* entry = FindNamed(entries, text);
    if (!entry) {
      std::cerr << "klemmick-cli: there is no finding '" << text << "' now (" << entries.size()
                << " found), nothing deleted\n";
      return kExitError;
    }
    const bool bTwice = std::any_of(confirmed.begin(), confirmed.end(),
                                    [&](const REGCLEANUPENTRY& known) { return known.IsSameItem(*entry); });
    if (!bTwice) confirmed.push_back(*entry);
  }
  CRegCleanupDeleter deleter;
  deleter.Delete(confirmed, settings, {});
  PrintReport(CRegCleanupReport::Rows(entries, deleter), m_bJson);
  return deleter.Failed().empty() ? kExitOk : kExitErrorRows;
}

}  // namespace cli
