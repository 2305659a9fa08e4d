#pragma once

#include <CLI/CLI.hpp>

#include <string>

// The database commands of klemmick-cli: "db list" prints the object-store
// databases with their record counts, sizes and types, "db show" one
// database as the browser shows it: a column per property of its first
// record, a row per record. Both only read.
namespace cli {

class DatabaseCommands {
 public:
  // Registers the subcommands on app.
  explicit DatabaseCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  // Runs the chosen command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  int List();
  int Show();

  CLI::App* m_db = nullptr;
  CLI::App* m_list = nullptr;
  CLI::App* m_show = nullptr;
  bool m_bJson = false;
  std::string m_strName;
};

}  // namespace cli
