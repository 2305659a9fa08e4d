#pragma once

#include <CLI/CLI.hpp>

#include <string>

// The FAT engine's commands of klemmick-cli: "ls" lists a folder of a card
// as the engine's own directory walker reads it from the raw device.
namespace cli {

class FatCommands {
 public:
  // Registers the subcommands on app.
  explicit FatCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  // Runs the chosen command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  int List(const std::string& device);

  CLI::App* m_ls = nullptr;
  std::string m_strPath;
  bool m_bJson = false;
};

}  // namespace cli
