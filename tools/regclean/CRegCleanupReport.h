#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/regclean/CRegCleanupDeleter.h"
#include "tools/regclean/RegCleanupEntry.h"

// The texts of registry cleanup findings and the rows of its report,
// shared by the page and the headless front end.
class CRegCleanupReport {
 public:
  // The row icons of the report page.
  enum Style { kStyleInformation = 0, kStyleSuccess = 1, kStyleError = 3, kStyleFile = 4, kStyleKey = 6, kStyleValue = 7 };

  struct Row {
    int nStyle = kStyleInformation;
    std::string strLabel;
    std::string strValue;
  };

  // "[HKEY_LOCAL_MACHINE\Software\Acme]", "[...]:CmdFile", or the file's path.
  static std::string EntryName(const REGCLEANUPENTRY& entry);
  // "Registry key", "Registry value" or "File".
  static std::string EntryType(const REGCLEANUPENTRY& entry);
  static int EntryStyle(const REGCLEANUPENTRY& entry);
  // The finding that text names as the list prints it: a key or a value by
  // EntryName (without regard to case), a file by its device path in any
  // spelling of it; nullptr when none is.
  static const REGCLEANUPENTRY* FindByName(const std::vector<REGCLEANUPENTRY>& entries, std::string_view text);

  // Totals, the backup written before the delete (or why it could not
  // be), the findings by kind, then what was deleted and (only when
  // something was) what failed.
  static std::vector<Row> Rows(const std::vector<REGCLEANUPENTRY>& entries, const CRegCleanupDeleter& deleter);
};
