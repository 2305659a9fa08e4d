#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/DeleteConfirmation.h"

// The notification queue commands of klemmick-cli: "notifications list"
// prints the notifications as the queue page lists them (with handle and
// size), "notifications duplicates" only the duplicate registrations, and
// "notifications delete HANDLE... | --duplicates" clears the named
// notifications or every duplicate.
namespace cli {

class NotificationCommands {
 public:
  // Registers the subcommands on app.
  explicit NotificationCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  // Runs the chosen command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  CLI::App* m_notifications = nullptr;
  CLI::App* m_list = nullptr;
  CLI::App* m_duplicates = nullptr;
  CLI::App* m_delete = nullptr;
  DeleteConfirmation m_confirm;  // HANDLE... or --duplicates
  bool m_bJson = false;
};

}  // namespace cli
