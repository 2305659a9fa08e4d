#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/DeleteConfirmation.h"

class CFSBadLnkEnumerator;
struct LinkFileEntry;

// The shortcuts commands of klemmick-cli: "shortcuts PATH" lists the
// invalid shortcut files below a folder with what is wrong with each;
// "shortcuts fix LNK" fixes one; "shortcuts [PATH] delete LNK... | --all"
// deletes the named ones (those a scan of PATH lists, when PATH is given)
// or every one a scan of PATH lists, each judged again just before, and
// prints the report.
namespace cli {

class ShortcutCommands {
 public:
  explicit ShortcutCommands(CLI::App& app);

  [[nodiscard]] bool Parsed() const;
  int Run(const std::string& device);

 private:
  // The scan of PATH, with the progress line.
  void Scan(CFSBadLnkEnumerator* pFinder) const;
  int List();
  int Fix();
  int Delete();
  // The shortcuts to delete: those of the scan of PATH that the command
  // line names (or all), or without PATH each named one judged alone;
  // false (and a line on stderr) when one is not an invalid shortcut.
  [[nodiscard]] bool Choose(std::vector<LinkFileEntry>* pChosen, uint32_t* pScanned) const;

  CLI::App* m_shortcuts = nullptr;
  CLI::App* m_fix = nullptr;
  CLI::App* m_delete = nullptr;
  DeleteConfirmation m_confirm;
  std::string m_strPath;
  std::string m_strLink;
  bool m_bJson = false;
};

}  // namespace cli
