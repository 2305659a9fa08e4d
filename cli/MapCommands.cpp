/*
 * Draws a card's FAT as text, one character for each used cell of a map. The volume is looked up
 * by name, opened raw and handed to the map, which must be created with its cell count before it
 * is filled. Progress of the engine and of the walk shares one line, cleared before the map is
 * printed.
 */
#include "cli/MapCommands.h"

#include <fmt/format.h>

#include <iostream>

#include "cli/DevicePath.h"
#include "cli/DeviceSession.h"
#include "cli/ExitCodes.h"
#include "cli/FatWalkLine.h"
#include "cli/OpenVolume.h"
#include "cli/ProgressLine.h"
#include "defrag/FATGfx.h"
#include "storage/FSUtil.h"

namespace cli {

namespace {

constexpr const char* kLegend =
    "'.' free, '#' occupied, 'f' chain break, 'r' read-only or system item or reserved FAT entry, 'B' bad";

}  // namespace

MapCommands::MapCommands(CLI::App& app) {
  m_map = app.add_subcommand("map", fmt::format("print the cluster map of a storage card volume: {}", kLegend));
  AddVolumeArgument(m_map, &m_strVolume);
  m_map->add_option("--cells", m_dwCells, fmt::format("cells of the map (default {})", kDefaultCells))
      ->check(CLI::Range(1u, kMaxCells));
}

bool MapCommands::Parsed() const { return m_map->parsed(); }

// A cell can carry several flags but prints one character, so the order of the tests is the
// ranking. A cell both occupied and broken in its chain prints 'f', and a bad one prints 'B'
// whatever else is set.
char MapCommands::CellChar(uint8_t flags) {
  if (flags & CFATGfx::kCellBad) return 'B';
  if (flags & CFATGfx::kCellReserved) return 'r';
  if (flags & CFATGfx::kCellChainBreak) return 'f';
  if (flags & CFATGfx::kCellOccupied) return '#';
  return '.';
}

void MapCommands::Print(const CFATGfx& map) {
  std::cout << fmt::format("Clusters per cell: {}, used cells: {} of {}\n", map.GetClustersPerCell(),
                           map.GetUsedCells(), map.GetMapSize());
  std::cout << "Legend: " << kLegend << "\n";
  const uint32_t dwUsed = map.GetUsedCells();
  for (uint32_t i = 0; i < dwUsed; ++i) {
    std::cout << CellChar(map.GetCell(i));
    // Breaks the line after each 64 cells and after the last: 130 cells give lines of 64, 64 and
    // 2, and 128 cells leave no empty line behind.
    if ((i + 1) % kCellsPerLine == 0 || i + 1 == dwUsed) std::cout << '\n';
  }
}

int MapCommands::Run(const std::string& device) {
  DeviceSession booted(device, true);
  if (booted.Failure() != kExitOk) return booted.Failure();
  const std::string& volume = m_strVolume;
  if (!CFSUtil::FindVolumeByFolder(volume)) {
    std::cerr << "klemmick-cli: no volume named \"" << volume << "\"\n";
    return kExitError;
  }
  ProgressLine progress;
  // Declared before the volume so that it is destroyed after it: events of the closing volume
  // still reach a live progress line.
  const FatEngineProgress engine(&progress);
  OpenVolume vol(volume);
  if (!vol) {
    std::cerr << "klemmick-cli: cannot open \"\\" << volume << "\" as a FAT volume on its raw device\n";
    return kExitError;
  }
  CFATGfx map;
  if (!map.CreateFATMap(vol.get(), m_dwCells)) {
    std::cerr << "klemmick-cli: cannot make a map of " << m_dwCells << " cells\n";
    return kExitError;
  }
  FatWalkLine walk(&progress, volume, fmt::format("Placing the items of \\{} on the map", volume));
  map.AttachSink(&progress);
  map.AttachWalkProgress(&walk);
  map.InitMap();
  map.RefreshMap();
  // The walk line is destroyed before the map, so the map must let go of it here.
  map.AttachWalkProgress(nullptr);
  map.AttachSink(nullptr);
  progress.Clear();
  Print(map);
  return kExitOk;
}

}  // namespace cli
