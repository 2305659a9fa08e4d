#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/DeleteConfirmation.h"

class CFSDupFileEnumerator;
struct DupFileEntry;

// The duplicates commands of klemmick-cli: "duplicates PATH" lists the
// groups of files of equal content below a folder, the kept file (the
// master) first in each; "duplicates PATH delete FILE... | --all" deletes
// the named duplicates, or every one, of a fresh scan with the same
// options, and prints the report. A master is never deleted. Options left
// out keep the duplicate finder's settings.
namespace cli {

class DuplicateCommands {
 public:
  explicit DuplicateCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  int Run(const std::string& device);

 private:
  // One duplicate of a group, with the master it is checked against.
  struct Doomed {
    size_t nEntry;
    size_t nMaster;
  };

  void ApplyOptions(CFSDupFileEnumerator* pFinder) const;
  int Delete(const CFSDupFileEnumerator& finder);
  // The duplicates the command line names, in list order; false (and a
  // line on stderr) when one is not a duplicate of the scan.
  [[nodiscard]] bool Choose(const CFSDupFileEnumerator& finder, std::vector<Doomed>* pChosen) const;

  CLI::App* m_duplicates = nullptr;
  CLI::App* m_delete = nullptr;
  DeleteConfirmation m_confirm;
  std::string m_strPath;
  bool m_bJson = false;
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
