#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

class CFATGfx;

// The cluster map command of klemmick-cli: "map" scans a card's FAT and
// walks its files and folders as the FAT map of the defragmentation pages
// does, and prints the cells one character each.
namespace cli {

class MapCommands {
 public:
  static constexpr uint32_t kDefaultCells = 1024;
  static constexpr uint32_t kMaxCells = 1u << 24;
  static constexpr uint32_t kCellsPerLine = 64;

  // Registers the subcommand on app.
  explicit MapCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  // Runs the command on the device folder; the process exit code.
  int Run(const std::string& device);

  // The character a cell's flags print as.
  static char CellChar(uint8_t flags);

 private:
  static void Print(const CFATGfx& map);

  CLI::App* m_map = nullptr;
  std::string m_strVolume;
  uint32_t m_dwCells = kDefaultCells;
};

}  // namespace cli
