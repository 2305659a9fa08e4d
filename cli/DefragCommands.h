#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FATVOLUME;

// The defragmenter's commands of klemmick-cli: "fragcheck" measures the
// fragmentation of a card volume, "defrag" makes its chains contiguous.
namespace cli {

class DefragEvents;

class DefragCommands {
 public:
  // Registers the subcommands on app.
  explicit DefragCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  // Runs the chosen command on the device folder; the process exit code.
  int Run(const std::string& device);

 private:
  int FragCheck(FATVOLUME* pVol, DefragEvents* pEvents);
  int Defrag(FATVOLUME* pVol, DefragEvents* pEvents);
  // The one line that ends a run with error rows; bMoved: some item was
  // moved all the same.
  std::string FailureLine(size_t errors, bool bMoved) const;

  CLI::App* m_fragcheck = nullptr;
  CLI::App* m_defrag = nullptr;
  std::string m_strVolume;
  bool m_bJson = false;
  std::vector<std::string> m_item;  // FOLDER MASK
  // Overrides of the defragmenter settings; unset options keep the settings.
  std::optional<bool> m_files;
  std::optional<bool> m_folders;
  std::optional<uint32_t> m_trigger;
  std::string m_strPolicy;
  std::optional<int32_t> m_growth;
  std::optional<bool> m_precise;
  std::optional<bool> m_reverse;
  std::optional<bool> m_flush;
};

}  // namespace cli
