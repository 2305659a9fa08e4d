#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "cli/DeleteConfirmation.h"
#include "tools/regclean/RegCleanupEntry.h"

// The registry cleanup commands of klemmick-cli: "regclean" lists what the
// registry cleanup finds; "regclean delete ITEM... | --all" deletes those
// findings and prints the report rows. An ITEM is a finding as the list
// prints its name; the deleter looks for each again in a fresh scan just
// before, so an item named by what it is is never another. Every key and
// value is first written to a .reg backup, which the report names.
namespace cli {

class RegCleanCommands {
 public:
  // Registers the subcommand on app.
  explicit RegCleanCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  // Runs the command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  RegistryCleanupSettings Settings() const;
  int Delete(const std::vector<REGCLEANUPENTRY>& entries, const RegistryCleanupSettings& settings);

  CLI::App* m_regclean = nullptr;
  CLI::App* m_delete = nullptr;
  DeleteConfirmation m_confirm;
  std::string m_strBackup;  // a device path; empty: a new file in the backup folder
  bool m_bJson = false;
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
