#pragma once

#include <CLI/CLI.hpp>

#include <string>

// The shortcuts command of klemmick-cli: the invalid shortcut files below
// a folder with what is wrong with each, and the fix or deletion of one.
namespace cli {

class ShortcutCommands {
 public:
  explicit ShortcutCommands(CLI::App& app);

  bool Parsed() const;
  int Run(const std::string& device);

 private:
  int List();
  int Fix();
  int Delete();

  CLI::App* m_shortcuts = nullptr;
  CLI::App* m_fix = nullptr;
  CLI::App* m_delete = nullptr;
  std::string m_strPath;
  std::string m_strLink;
  bool m_bJson = false;
};

}  // namespace cli
