#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "storage/FormatRequest.h"

struct FATINFO;
namespace platform::host {
class Card;
}

// The storage commands of klemmick-cli: "volumes" lists the raw-device and
// volume tables, "format" formats a card volume. Each boots the program on
// the device, does its work and shuts down again.
namespace cli {

class StorageCommands {
 public:
  // Registers the subcommands on app.
  explicit StorageCommands(CLI::App& app);

  // Whether the parsed command line chose one of these commands.
  [[nodiscard]] bool Parsed() const;
  // Runs the chosen command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  int Volumes(const std::string& device);
  int Format(const std::string& device);
  // The type a format keeps when --fat is left out.
  static uint32_t KeptFATType(platform::host::Card& card, const FATINFO& fi);
  // The options of the command line: those left out keep what the volume
  // has.
  FORMATOPTIONS RequestedFormat(platform::host::Card& card, const FATINFO& fi) const;
  // Checks with the card's driver, before anything is written, that the
  // request can be met, and names the cluster size it gets; false with the
  // reason, which names the option that cannot be met.
  bool PlanRequested(platform::host::Card& card, const FATINFO& fi, FORMATOPTIONS* options,
                     std::string* problem) const;
  std::string UnmetOptions(platform::host::Card& card, const FATINFO& fi, const FORMATOPTIONS& requested) const;

  CLI::App* m_volumes = nullptr;
  CLI::App* m_format = nullptr;

  bool m_bJson = false;

  std::string m_strVolume;
  uint32_t m_dwFATType = 0;        // 0: keep the volume's type
  uint32_t m_dwSectorsPerCluster = 0;  // 0: the volume's cluster size where it suits the new layout
  uint32_t m_dwRootEntries = 0;    // 0: the driver's default
  uint32_t m_dwVolumeSize = 0;     // 0: the whole volume
  bool m_bFull = false;
  bool m_bQuick = false;
  std::optional<bool> m_backupFAT;  // unset: keep the volume's FAT count
  bool m_bLowLevel = false;
};

}  // namespace cli
