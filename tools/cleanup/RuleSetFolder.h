#pragma once

#include <string>
#include <string_view>
#include <vector>

class CFSCollect;

// The rule sets of the rules folder, one ".fsc" file each, named by its
// base name (the file name without folder and extension). Files are opened
// for one load or save only; every save replaces its file at once.
class CRuleSetFolder {
 public:
  struct Entry {
    std::string strName;  // the rule set's own name
    std::string strFile;  // base name
    bool bEnabled = true;
  };

  // The rule sets that load, in the order the folder lists them; files
  // that do not load are left out (their warnings are in the log).
  static std::vector<Entry> List();

  // The base name for a rule set's name: the name with the characters a
  // file name cannot hold replaced, and 2, 3, ... appended while a file or
  // folder of that name exists.
  static std::string UniqueBaseName(std::string_view name);

  // Saves a new rule set under a base name of its own; *pBase names it.
  static bool SaveNew(const CFSCollect& collect, std::string* pBase);
  // Saves an edited rule set. When its name no longer gives oldBase, the
  // file of the new name is written first and the old one deleted after,
  // so a failure never loses the rule set. *pBase names the file.
  static bool SaveEdited(const CFSCollect& collect, std::string_view oldBase, std::string* pBase);
  static bool Delete(std::string_view base);
  // Loads the file, changes the enabled flag and saves it again; a file
  // that does not load is not touched.
  static bool SetEnabled(std::string_view base, bool bEnabled);
};
