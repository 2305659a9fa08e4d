#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The one shape and the one confirmation rule of every delete of
// klemmick-cli: "MODULE delete ITEM... | --all", where an ITEM is what the
// module's scan printed for it. --yes confirms for scripts; without it the
// question is asked when standard input is a terminal, and the delete is
// refused when it is not (nothing would answer).
class DeleteConfirmation {
 public:
  // Adds ITEM..., the bulk selector (--all, or the module's own) and --yes
  // to the delete command, with the rule that it needs items or the bulk
  // selector but not both; the ITEM option, for a transform.
  CLI::Option* AddTo(CLI::App* command, const char* itemName, const char* itemHelp, const char* bulkName,
                     const char* bulkHelp);

  const std::vector<std::string>& Items() const { return m_items; }
  [[nodiscard]] bool Bulk() const { return m_bBulk; }

  // Whether to go on with deleting count items, described by what ("3
  // duplicate files"): --yes, or yes to "Delete <what>? [y/N]" on the
  // terminal. Otherwise it tells on stderr that nothing was deleted, and
  // *pExitCode is kExitOk for a no and kExitError for a delete refused for
  // want of a terminal. Nothing to delete needs no confirmation.
  [[nodiscard]] bool Confirmed(std::string_view what, size_t count, int* pExitCode) const;

 private:
  std::vector<std::string> m_items;
  bool m_bBulk = false;
  bool m_bYes = false;
};

}  // namespace cli
