#include "cli/ShortcutCommands.h"

#include <fmt/format.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "app/Cfg.h"
#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "cli/ProgressLine.h"
#include "cli/ReportRows.h"
#include "platform/LastError.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"
#include "tools/shortcuts/CFSBadLnkEnumerator.h"
#include "tools/shortcuts/CLinkFileReport.h"

namespace cli {

namespace {

using nlohmann::ordered_json;

// The shortcut at path judged afresh: true and its entry when it is invalid.
[[nodiscard]] bool JudgeShortcut(const std::string& path, LinkFileEntry* pEntry) {
  CFSBadLnkEnumerator finder;
  finder.CheckLinkFile(CFSUtil::GetFileNamePart(path), CFSUtil::GetParentFolder(path), CFSUtil::GetFileSize(path));
  if (finder.Entries().empty()) return false;
  *pEntry = finder.Entries().front();
  return true;
}

std::string Counted(size_t count) { return fmt::format("{} invalid shortcut file{}", count, count == 1 ? "" : "s"); }

}  // namespace

ShortcutCommands::ShortcutCommands(CLI::App& app) {
  m_shortcuts = app.add_subcommand("shortcuts", "find invalid shortcut files below a folder, fix or delete them");
  m_shortcuts->add_option("PATH", m_strPath, "a device folder, such as \"\\\" or \"\\Windows\\Start Menu\"")
      ->transform(DevicePathArgument());
  m_shortcuts->add_flag("--json", m_bJson, "print JSON");
  m_fix = m_shortcuts->add_subcommand("fix", "put the longer target that exists of a shortcut cut at a space in quotes");
  m_fix->add_option("LNK", m_strLink, "the shortcut file's device path")->required()->transform(DevicePathArgument());
  m_delete = m_shortcuts->add_subcommand(
      "delete", "delete invalid shortcut files, each judged again just before (those a scan of PATH lists, if given)");
  m_delete->fallthrough();
  m_confirm.AddTo(m_delete, "LNK", "an invalid shortcut file's device path", "--all",
                  "every invalid shortcut file a scan of PATH lists")
      ->transform(DevicePathArgument());
}

bool ShortcutCommands::Parsed() const { return m_shortcuts->parsed(); }

int ShortcutCommands::Run(const std::string& device) {
  if (!m_fix->parsed() && !m_delete->parsed() && m_strPath.empty()) {
    std::cerr << "klemmick-cli: shortcuts needs PATH, or fix LNK, or delete LNK...\n";
    return kExitError;
  }
  if (m_delete->parsed() && m_confirm.Bulk() && m_strPath.empty()) {
    std::cerr << "klemmick-cli: delete --all needs the folder to scan: shortcuts PATH delete --all\n";
    return kExitError;
  }
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  if (!m_strPath.empty() && !CheckDeviceFolder(m_strPath)) return kExitError;
  if (m_fix->parsed()) return Fix();
  if (m_delete->parsed()) return Delete();
  return List();
}

void ShortcutCommands::Scan(CFSBadLnkEnumerator* pFinder) const {
  ProgressLine progress("Reading shortcut files");
  pFinder->ApplySettings(g_Cfg.shortcutFinder);
  pFinder->SetSink(&progress);
  pFinder->EnumBadLnkFiles(m_strPath);
  pFinder->SetSink(nullptr);
}

int ShortcutCommands::List() {
  CFSBadLnkEnumerator finder;
  Scan(&finder);
  if (m_bJson) {
    ordered_json list = ordered_json::array();
    for (const LinkFileEntry& e : finder.Entries())
      list.push_back({{"path", e.FullPath()}, {"issue", e.dwIssue}, {"target", e.strTarget}, {"fixable", e.bFixable}});
    WriteJson(ordered_json{{"shortcuts", list}});
    return kExitOk;
  }
  for (const LinkFileEntry& e : finder.Entries()) {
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

bool ShortcutCommands::Choose(std::vector<LinkFileEntry>* pChosen, uint32_t* pScanned) const {
  if (m_strPath.empty()) {
    for (const std::string& path : m_confirm.Items()) {
      LinkFileEntry entry;
      if (!CheckDeviceFile(path)) return false;
      if (!JudgeShortcut(path, &entry)) {
        std::cerr << "klemmick-cli: \"" << path << "\" is a valid shortcut; nothing was deleted\n";
        return false;
      }
      pChosen->push_back(entry);
    }
    *pScanned = static_cast<uint32_t>(pChosen->size());
    return true;
  }
  CFSBadLnkEnumerator finder;
  Scan(&finder);
  *pScanned = finder.ScannedCount();
  if (m_confirm.Bulk()) {
    *pChosen = finder.Entries();
    return true;
  }
  std::unordered_map<std::string, size_t> listed;  // folded path -> entry
  for (size_t i = 0; i < finder.Entries().size(); ++i)
    listed.emplace(platform::FoldCase(finder.Entries()[i].FullPath()), i);
  for (const std::string& path : m_confirm.Items()) {
    const auto it = listed.find(platform::FoldCase(path));
    if (it == listed.end()) {
      std::cerr << "klemmick-cli: \"" << path << "\" is not an invalid shortcut that a scan of \"" << m_strPath
                << "\" lists now; nothing was deleted\n";
      return false;
    }
    pChosen->push_back(finder.Entries()[it->second]);
  }
  return true;
}

int ShortcutCommands::Delete() {
  std::vector<LinkFileEntry> chosen;
  CLinkFileReport::Figures figures;
  if (!Choose(&chosen, &figures.dwScanned)) return kExitError;
  figures.dwInvalid = static_cast<uint32_t>(chosen.size());
  for (const LinkFileEntry& entry : chosen) figures.dwFixable += entry.bFixable ? 1 : 0;
  int nExit = kExitOk;
  if (!m_confirm.Confirmed(Counted(chosen.size()), chosen.size(), &nExit)) return nExit;

  bool bFailed = false;
  ProgressLine progress;
  for (size_t k = 0; k < chosen.size(); ++k) {
    progress.Show("Deleting shortcut files", k + 1, chosen.size());
    const std::string path = chosen[k].FullPath();
    LinkFileEntry now;
    std::string refusal;
    if (!JudgeShortcut(path, &now)) {
      refusal = "is gone or a valid shortcut now";
    } else if (!CFSUtil::DeleteFile(path, "", false)) {
      refusal = fmt::format("could not be deleted ({})", platform::ErrorCodeText(platform::LastErrorCode()));
    }
    if (!refusal.empty()) {
      progress.Clear();
      std::cerr << "klemmick-cli: \"" << path << "\" " << refusal << ", not deleted\n";
      bFailed = true;
      continue;
    }
    figures.deletedNames.push_back(path);
    figures.deletedSizes.push_back(now.qwSize);
  }
  progress.Clear();
  const std::vector<CLinkFileReport::Row> rows = CLinkFileReport::Rows(figures);
  if (m_bJson) {
    WriteJson(ordered_json{{"deleted", figures.deletedNames}, {"report", RowsJson(rows)}});
  } else {
    PrintRows(rows);
  }
  return bFailed ? kExitErrorRows : kExitOk;
}

}  // namespace cli
