#pragma once

#include <string>
#include <string_view>

#include "platform/host/registry/HostRegistry.h"

namespace platform::host {

// The files of a package that are installed once and are the owner's from
// then on: the program's shipped rule sets, which the owner switches,
// edits, renames and deletes. A key below HKEY_LOCAL_MACHINE, among the
// program's settings, names each such file installed so far (its path
// below the installation folder, as a REG_DWORD value), so that installing
// the package again makes none of them anew.
class InstalledOnce {
 public:
  // Where the program's shipped rule sets are recorded.
  static constexpr const char* kKlemmickKey = "Software\\Quarrendale\\Klemmick\\InstalledOnce";

  InstalledOnce(HostRegistry& registry, std::string key) : m_registry(registry), m_key(std::move(key)) {}

  // Whether file was installed before.
  bool Names(std::string_view file) const;
  // Records file; the caller flushes HKEY_LOCAL_MACHINE.
  [[nodiscard]] bool Add(std::string_view file);

 private:
  HostRegistry& m_registry;
  std::string m_key;
};

}  // namespace platform::host
