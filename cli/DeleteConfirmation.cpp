#include "cli/DeleteConfirmation.h"

#include <unistd.h>

#include <cctype>
#include <iostream>

#include "cli/ExitCodes.h"

namespace cli {

namespace {

bool IsYes(std::string answer) {
  while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back()))) answer.pop_back();
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}

}  // namespace

CLI::Option* DeleteConfirmation::AddTo(CLI::App* command, const char* itemName, const char* itemHelp,
                                       const char* bulkName, const char* bulkHelp) {
  // Items are taken as they are: "[...]" is a registry key, not a list of
  // values. So the positional takes its many items as a count to fill (as
  // large as a list may be) rather than as extra arguments, and takes any
  // count short of it.
  CLI::Option* items = command->add_option(itemName, m_items, itemHelp)
                           ->expected(CLI::detail::expected_max_vector_size, CLI::detail::expected_max_vector_size)
                           ->allow_extra_args(false)
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  CLI::Option* bulk = command->add_flag(bulkName, m_bBulk, bulkHelp);
  items->excludes(bulk);
  command->add_flag("--yes,-y", m_bYes, "delete without asking (for scripts; without it a terminal is asked)");
  const std::string needed = std::string(itemName) + " or " + bulkName;
  command->callback([items, bulk, needed] {
    if (items->count() == 0 && bulk->count() == 0) throw CLI::RequiredError(needed);
  });
  return items;
}

bool DeleteConfirmation::Confirmed(std::string_view what, size_t count, int* pExitCode) const {
  if (m_bYes || count == 0) return true;
  if (isatty(STDIN_FILENO) == 0) {
    std::cerr << "klemmick-cli: standard input is not a terminal to ask; add --yes to delete " << what
              << ". Nothing was deleted.\n";
    *pExitCode = kExitError;
    return false;
  }
  std::cerr << "Delete " << what << "? [y/N] " << std::flush;
  std::string answer;
  if (std::getline(std::cin, answer) && IsYes(answer)) return true;
  std::cerr << "Nothing was deleted.\n";
  *pExitCode = kExitOk;
  return false;
}

}  // namespace cli
