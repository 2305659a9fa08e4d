#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/DeleteConfirmation.h"

// The file system cleanup commands of klemmick-cli: "cleanup expand" shows
// what a path with tokens stands for on the device, "cleanup rules" lists,
// shows, adds, changes and deletes the rule sets, "cleanup scan" shows what
// the rule sets select now, and "cleanup delete ITEM... | --all" deletes
// those items of a fresh scan. Each boots the program on the device and
// shuts it down again.
namespace cli {

class CleanupCommands {
 public:
  // Registers the subcommands on app.
  explicit CleanupCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  // Runs the chosen command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  int Expand() const;
  int List() const;
  int Show() const;
  int Add() const;
  int Change() const;
  int DeleteRuleSets() const;
  int Scan() const;
  int Delete() const;

  CLI::App* m_cleanup = nullptr;
  CLI::App* m_expand = nullptr;
  CLI::App* m_list = nullptr;
  CLI::App* m_show = nullptr;
  CLI::App* m_add = nullptr;
  CLI::App* m_enable = nullptr;
  CLI::App* m_disable = nullptr;
  CLI::App* m_rename = nullptr;
  CLI::App* m_remove = nullptr;
  CLI::App* m_scan = nullptr;
  CLI::App* m_delete = nullptr;

  bool m_bJson = false;
  std::string m_strText;  // expand
  std::string m_strName;
  std::string m_strNewName;
  std::string m_strStart;
  std::vector<std::string> m_includeFiles;
  std::vector<std::string> m_excludeFiles;
  std::vector<std::string> m_includeFolders;
  std::vector<std::string> m_excludeFolders;
  bool m_bEmptyOnly = false;
  int m_nRecurse = 1;
  std::optional<uint64_t> m_minSize;
  std::optional<uint64_t> m_maxSize;
  std::vector<std::string> m_sets;  // scan and delete
  DeleteConfirmation m_confirm;     // delete
  DeleteConfirmation m_ruleSets;    // rules delete
};

}  // namespace cli
