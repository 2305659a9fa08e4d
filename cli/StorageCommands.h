#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

// The storage commands of klemmick-cli: "volumes" lists the raw-device and
// volume tables, "format" formats a card volume. Each boots the program on
// the device, does its work and shuts down again.
namespace cli {

class StorageCommands {
 public:
  // Registers the subcommands on app.
  explicit StorageCommands(CLI::App& app);

  // Whether the parsed command line chose one of these commands.
  bool Parsed() const;
  // Runs the chosen command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  int Volumes(const std::string& device);
  int Format(const std::string& device);

  CLI::App* m_volumes = nullptr;
  CLI::App* m_format = nullptr;

  bool m_bJson = false;

  std::string m_strVolume;
  uint32_t m_dwFATType = 0;        // 0: keep the volume's type
  uint32_t m_dwSectorsPerCluster = 0;  // 0: keep the volume's cluster size
  uint32_t m_dwRootEntries = 0;    // 0: the driver's default
  uint32_t m_dwVolumeSize = 0;     // 0: the whole volume
  bool m_bFull = false;
  bool m_bQuick = false;
  bool m_bBackupFAT = false;
  bool m_bLowLevel = false;
};

}  // namespace cli
