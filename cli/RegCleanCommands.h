#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The registry cleanup command of klemmick-cli: "regclean" lists what the
// registry cleanup finds (numbered from 1, as the page lists it) and, with
// --delete-all or --delete N..., deletes those findings and prints the
// report rows.
namespace cli {

class RegCleanCommands {
 public:
  // Registers the subcommand on app.
  explicit RegCleanCommands(CLI::App& app);

  bool Parsed() const;
  // Runs the command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  CLI::App* m_regclean = nullptr;
  bool m_bJson = false;
  bool m_bDeleteAll = false;
  std::vector<size_t> m_delete;  // 1-based
  // Overrides of the seven settings; unset options keep the settings.
  std::optional<bool> m_clsids;
  std::optional<bool> m_badAppInfo;
  std::optional<bool> m_orphanedSetting;
  std::optional<bool> m_invalidFiles;
  std::optional<bool> m_emptyOpenKeys;
  std::optional<bool> m_invalidMimeTypes;
  std::optional<bool> m_emptyKeys;
};

}  // namespace cli
