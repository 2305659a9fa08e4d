#pragma once

#include <string>
#include <string_view>
#include <vector>

class CFSCollect;

// The rule sets of the rules folder, one ".fsc" file each, named by its
// base name (the file name without folder and extension). Files are opened
// for one load or save only; every save replaces its file at once. Each
// change is made under the folder's lock (FolderLock): a free name is
// found, and a file loaded and saved again, while no other program changes
// the folder, so two programs changing rule sets at once lose nothing.
class CRuleSetFolder {
 public:
  struct Entry {
    std::string strName;  // the rule set's own name
    std::string strFile;  // base name
    bool bEnabled = true;
  };

  // What a save does when another rule set holds the name, in any case:
  // give the new file a number (the pages), or refuse (the headless front
  // end, which names rule sets by their names).
  enum class TakenName { kNumberTheFile, kRefuse };

  // The rule sets that load, in the order the folder lists them; files
  // that do not load are left out (their warnings are in the log).
  static std::vector<Entry> List();

  // The base name for a rule set's name: the name with the characters a
  // file name cannot hold replaced, and 2, 3, ... appended while a file or
  // folder of that name exists.
  static std::string UniqueBaseName(std::string_view name);

  // Saves a new rule set under a base name of its own; *pBase names it.
  // With kRefuse, a name that another rule set holds fails with
  // kErrorAlreadyExists, *pBase naming that rule set's file.
  [[nodiscard]] static bool SaveNew(const CFSCollect& collect, std::string* pBase,
                                    TakenName taken = TakenName::kNumberTheFile);
  // Saves an edited rule set. A name that differs from oldBase's only in
  // case keeps writing the file oldBase (never a file whose name differs
  // from it only in case). Another name gets a file of its own, written
  // first, and the old one is deleted after, so a failure never loses the
  // rule set. *pBase names the file; taken as for SaveNew.
  [[nodiscard]] static bool SaveEdited(const CFSCollect& collect, std::string_view oldBase, std::string* pBase,
                                       TakenName taken = TakenName::kNumberTheFile);
  [[nodiscard]] static bool Delete(std::string_view base);
  // Loads the file, changes the enabled flag and saves it again; a file
  // that does not load is not touched.
  [[nodiscard]] static bool SetEnabled(std::string_view base, bool bEnabled);
};
