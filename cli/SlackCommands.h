#pragma once

#include <CLI/CLI.hpp>

#include <string>

// The slack command of klemmick-cli: "slack" collects the statistics of a
// folder and its subfolders (counts, attribute counts, sizes as reported
// and on disk) and the slack at the volume's cluster size and at the eight
// cluster sizes from 512 to 65536 bytes.
namespace cli {

class SlackCommands {
 public:
  // Registers the subcommand on app.
  explicit SlackCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  // Runs the command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  CLI::App* m_slack = nullptr;
  std::string m_strPath;
  bool m_bJson = false;
};

}  // namespace cli
