#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>

class CFSDupFileEnumerator;

// The duplicates command of klemmick-cli: the groups of files of equal
// content below a folder, the kept file (the master) first in each, and on
// request the deletion of every file but the master. Options left out keep
// the duplicate finder's settings.
namespace cli {

class DuplicateCommands {
 public:
  explicit DuplicateCommands(CLI::App& app);

  bool Parsed() const;
  int Run(const std::string& device);

 private:
  void ApplyOptions(CFSDupFileEnumerator* pFinder) const;

  CLI::App* m_duplicates = nullptr;
  std::string m_strPath;
  bool m_bJson = false;
  bool m_bDelete = false;
  std::optional<uint32_t> m_minSize;
  std::optional<bool> m_crc;
  std::optional<bool> m_matchNames;
  std::optional<bool> m_skipHidden;
  std::optional<bool> m_skipReadOnly;
  std::optional<bool> m_skipSystem;
  std::optional<bool> m_skipROM;
  std::optional<bool> m_skipRAM;
  std::optional<bool> m_skipStorage;
};

}  // namespace cli
