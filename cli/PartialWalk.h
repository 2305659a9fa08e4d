#pragma once

#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/ExitCodes.h"

namespace cli {

// A walk of a card that could not read some of its folders: figures and
// listings leave out what those hold. Each such folder is a warning line
// on stderr, the report says the result is partial, and the command ends
// with kExitErrorRows.
class PartialWalk {
 public:
  explicit PartialWalk(const std::vector<std::string>& unreadFolders) : m_unread(unreadFolders) {
    for (const std::string& folder : m_unread)
      std::cerr << "klemmick-cli: warning: folder \"" << folder << "\" could not be read; the result leaves it out\n";
  }

  bool Partial() const { return !m_unread.empty(); }
  // The keys a JSON report gets: "partial" and the unread folders.
  void AddTo(nlohmann::ordered_json* report) const {
    (*report)["partial"] = Partial();
    (*report)["unreadFolders"] = m_unread;
  }
  // The line a text report ends with, empty for a whole walk.
  std::string Line() const {
    return Partial() ? "\nPartial result: " + std::to_string(m_unread.size()) + " folder(s) could not be read\n" : "";
  }
  int ExitCode() const { return Partial() ? kExitErrorRows : kExitOk; }

 private:
  const std::vector<std::string>& m_unread;
};

}  // namespace cli
