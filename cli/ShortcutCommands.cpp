/*
 * Lists the invalid shortcuts below a folder, or fixes or deletes a single one. Run requires a
 * path or a subcommand, boots the device and then hands over to List, Fix or Delete. The last two
 * judge the file again through JudgeShortcut instead of relying on an earlier listing, and leave
 * it alone unless it is still invalid.
 */
#include "cli/ShortcutCommands.h"

#include <fmt/format.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "app/Cfg.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "storage/FSUtil.h"
#include "tools/shortcuts/CFSBadLnkEnumerator.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

// The shortcut at path judged afresh: true and its entry when it is invalid.
bool JudgeShortcut(const std::string& path, LinkFileEntry* pEntry) {
  // This finder keeps its initial settings, while List applies the configured ones, so the two
  // need not judge a shortcut alike.
  CFSBadLnkEnumerator finder;
  finder.CheckLinkFile(CFSUtil::GetFileNamePart(path), CFSUtil::GetParentFolder(path), CFSUtil::GetFileSize(path));
  // Just one file was checked, so an empty list means it is valid; pEntry is then left untouched.
  if (finder.Entries().empty()) return false;
  *pEntry = finder.Entries().front();
  return true;
}

}  // namespace

ShortcutCommands::ShortcutCommands(CLI::App& app) {
  m_shortcuts = app.add_subcommand("shortcuts", "find invalid shortcut files below a folder, fix or delete one");
  m_shortcuts->add_option("PATH", m_strPath, "a device folder, such as \"\\\" or \"\\Windows\\Start Menu\"")
      ->transform(DevicePathArgument());
  m_shortcuts->add_flag("--json", m_bJson, "print JSON");
  m_fix = m_shortcuts->add_subcommand("fix", "put the longer target that exists of a shortcut cut at a space in quotes");
  // Both subcommands store their argument in m_strLink, and Fix and Delete read it from there.
  m_fix->add_option("LNK", m_strLink, "the shortcut file's device path")->required()->transform(DevicePathArgument());
  m_delete = m_shortcuts->add_subcommand("delete", "delete an invalid shortcut file");
  m_delete->add_option("LNK", m_strLink, "the shortcut file's device path")
      ->required()
      ->transform(DevicePathArgument());
}

bool ShortcutCommands::Parsed() const { return m_shortcuts->parsed(); }

int ShortcutCommands::Run(const std::string& device) {
  // PATH cannot be marked as required, because fix and delete do without it. The check is made
  // here instead, before the device is booted.
  if (!m_fix->parsed() && !m_delete->parsed() && m_strPath.empty()) {
    std::cerr << "klemmick-cli: shortcuts needs PATH, or fix LNK, or delete LNK\n";
    return kExitError;
  }
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  if (m_fix->parsed()) return Fix();
  if (m_delete->parsed()) return Delete();
  return List();
}

int ShortcutCommands::List() {
  if (!CheckDeviceFolder(m_strPath)) return kExitError;
  CFSBadLnkEnumerator finder;
  finder.ApplySettings(g_Cfg.shortcutFinder);
  finder.EnumBadLnkFiles(m_strPath);
  if (m_bJson) {
    // The alternative target and the scan totals appear only in the text form; JSON carries the
    // fixable flag alone.
    ordered_json list = ordered_json::array();
    for (const LinkFileEntry& e : finder.Entries())
      list.push_back({{"path", e.FullPath()}, {"issue", e.dwIssue}, {"target", e.strTarget}, {"fixable", e.bFixable}});
    std::cout << ordered_json{{"shortcuts", list}}.dump(2) << "\n";
    return kExitOk;
  }
  for (const LinkFileEntry& e : finder.Entries()) {
    // Target and fix are appended only when present, so an entry with neither ends after its issue
    // number.
    std::cout << fmt::format("{}  issue {}{}{}\n", e.FullPath(), e.dwIssue,
                             e.strTarget.empty() ? "" : ", target \"" + e.strTarget + "\"",
                             e.bFixable ? ", fixable to \"" + e.strAltTarget + "\"" : "");
  }
  std::cout << fmt::format("{} shortcut files scanned, {} invalid\n", finder.ScannedCount(), finder.InvalidCount());
  return kExitOk;
}

int ShortcutCommands::Fix() {
  if (!CheckDeviceFile(m_strLink)) return kExitError;
  LinkFileEntry entry;
  if (!JudgeShortcut(m_strLink, &entry)) {
    std::cerr << "klemmick-cli: \"" << m_strLink << "\" is a valid shortcut, nothing to fix\n";
    return kExitError;
  }
  if (!entry.bFixable) {
    std::cerr << "klemmick-cli: \"" << m_strLink << "\" cannot be fixed automatically (issue " << entry.dwIssue << ")\n";
    return kExitError;
  }
  // strFixData comes from the judgement made just above, so it reflects the file as it is now.
  if (!CFSBadLnkEnumerator::FixInvalidLnk(m_strLink, entry.strFixData)) {
    std::cerr << "klemmick-cli: \"" << m_strLink << "\" could not be rewritten; it is as it was\n";
    return kExitError;
  }
  std::cout << "Fixed \"" << m_strLink << "\": " << entry.strFixData << "\n";
  return kExitOk;
}

int ShortcutCommands::Delete() {
  if (!CheckDeviceFile(m_strLink)) return kExitError;
  LinkFileEntry entry;
  // A valid shortcut is refused, which keeps this command from serving as a general file deletion.
  if (!JudgeShortcut(m_strLink, &entry)) {
    std::cerr << "klemmick-cli: \"" << m_strLink << "\" is a valid shortcut, not deleted\n";
    return kExitError;
  }
  if (!CFSUtil::DeleteFile(m_strLink, "", false)) {
    std::cerr << "klemmick-cli: \"" << m_strLink << "\" could not be deleted\n";
    return kExitError;
  }
  std::cout << "Deleted \"" << m_strLink << "\"\n";
  return kExitOk;
}

}  // namespace cli
