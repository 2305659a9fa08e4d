#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

// The registry cleanup command of klemmick-cli: "regclean" lists what the
// registry cleanup finds (numbered from 1, as the page lists it) and, with
// --delete-all or --delete ITEM..., deletes those findings and prints the
// report rows. An ITEM is a finding as the list prints its name, or its
// number in the list of this run; the deleter looks for each again in a
// fresh scan just before, so an item named by what it is is never another.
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
  std::vector<std::string> m_delete;  // names or numbers from 1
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
