#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

struct LargeItemFilters;

// The large-files and large-folders commands of klemmick-cli: the largest
// files, or the folders holding the most, below a folder, largest first.
// Options left out keep the finders' settings.
namespace cli {

class LargeItemCommands {
 public:
  explicit LargeItemCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  int Run(const std::string& device);

 private:
  // The skip options of both commands.
  struct SkipOptions {
    std::optional<bool> ram, storage, rom, system, hidden, readOnly;
    void Add(CLI::App* command);
    void Apply(LargeItemFilters* pFilters) const;
  };

  int LargeFiles();
  int LargeFolders();

  CLI::App* m_files = nullptr;
  CLI::App* m_folders = nullptr;
  std::string m_strPath;
  bool m_bJson = false;
  std::optional<int32_t> m_count;
  SkipOptions m_skip;
  std::optional<bool> m_skipMountPoints;
};

}  // namespace cli
