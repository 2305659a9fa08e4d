#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/Cfg.h"
#include "app/IEnumRegistry.h"
#include "app/IProgressSink.h"
#include "tools/regclean/CFileCheck.h"
#include "tools/regclean/CFilesInUse.h"
#include "tools/regclean/IRegScanProgress.h"
#include "tools/regclean/RegCleanupEntry.h"

// The registry cleanup scanner: looks for COM classes whose server library
// is missing, installation records of removed or broken applications with
// their left-over setup files and settings keys, file types whose open
// commands name missing programs, and (through CRegEmptyKeyEnumerator) keys
// without values. It only reads; its findings go into the caller's entry
// array, each key, value or file at most once.
class CRegCleanup : public IEnumRegistry {
 public:
  // Which check OnKey runs for the keys it is given.
  enum CheckMode : uint32_t {
    kModeNone = 0,
    kModeComClasses = 1,
    kModeFileTypes = 2,
    kModeInstallations = 3,
  };

  CRegCleanup();

  void SetSink(IProgressSink* pSink) { m_pSink = pSink; }
  // The keys each check has examined and what it found, for a listener
  // that shows more than the sink's events; may be null.
  void SetProgress(IRegScanProgress* pProgress) { m_pProgress = pProgress; }
  // The array the findings go into; it is the scanner's while it is set.
  void SetEntries(std::vector<REGCLEANUPENTRY>* pEntries);
  void SetMode(uint32_t dwMode) { m_dwMode = dwMode; }
  void SetSettings(const RegistryCleanupSettings& settings) { m_settings = settings; }

  // Empties the entry array and runs every enabled check.
  bool Enumerate();

  bool OnKey(const REGENUMITEM& item) override;
  bool OnValue(const REGENUMITEM& item) override;

  // Each appends an entry unless one of the same kind names the same item
  // (compared without regard to case); true when it appended.
  bool AddInvalidKey(platform::RegKey root, std::string_view path, uint32_t dwReason, std::string_view argument);
  bool AddInvalidValue(platform::RegKey root, std::string_view path, std::string_view valueName,
                       uint32_t dwReason, std::string_view argument);
  bool AddDeadFile(std::string_view path, uint32_t dwReason, std::string_view argument);

  // Whether the entry array holds an entry for the same item.
  bool Holds(const REGCLEANUPENTRY& entry) const;

  uint32_t InvalidKeyCount() const { return m_dwInvalidKeys; }
  uint32_t InvalidValueCount() const { return m_dwInvalidValues; }
  uint32_t DeadFileCount() const { return m_dwDeadFiles; }

  // The text of a reason with its argument in place ("None" for unknown codes).
  static std::string ReasonText(uint32_t dwReason, std::string_view argument);

  // The keys, below "Software", where an application's settings may be
  // left: for every space of the name, the parts before and after it, with
  // and without their own spaces, in the order they are tried. Candidates
  // with an empty part are left out (they would name a whole vendor key).
  static std::vector<std::string> SettingsKeyCandidates(std::string_view application);

 private:
  enum class Instl { kMissing, kNotANumber, kRead };
  enum class Command { kValid, kInvalid, kEmpty };

  void Notify(uint32_t dwEvent);
  // Runs one check over the subkeys of root\path.
  void RunCheck(uint32_t dwMode, platform::RegKey root, std::string_view path);
  uint32_t FoundCount() const { return m_dwInvalidKeys + m_dwInvalidValues + m_dwDeadFiles; }
  void TellProgress();
  bool Add(const REGCLEANUPENTRY& entry);

  void CheckComClass(const std::string& clsid);
  void CheckInstallation(const std::string& application);
  void CheckFileType(const std::string& name);
  void CheckEmptyKeys();

  void CheckInstalledFolder(const std::string& application, const std::string& key, const std::string& folder,
                            bool* pbBroken);
  void CheckSetupFile(const std::string& application, const std::string& key, uint32_t dwReason,
                      std::string_view message);
  void CheckInstalledFile(const std::string& application, const std::string& key, std::string_view valueName,
                          uint32_t dwReason, std::string_view message);
  void FindOrphanedSettings(const std::string& application);
  bool IsSettingsKeyOfOther(const std::string& application, const std::string& candidate) const;
  void IndexSettingsKeysOfInstalled();
  static std::string ItemKey(const REGCLEANUPENTRY& entry);
  Command CheckCommand(const std::string& type, std::string_view verb, std::string* command) const;

  static Instl ReadInstl(const std::string& key, uint32_t* pdwInstl);
  static std::vector<std::string> InstalledApplications();

  std::vector<REGCLEANUPENTRY>* m_pEntries = nullptr;
  // The entries of m_pEntries by the folded form of what they name, so
  // that a finding is matched against the few that may name its item.
  std::unordered_map<std::string, std::vector<size_t>> m_entriesByItem;
  RegistryCleanupSettings m_settings = CCfg::Defaults().registryCleanup;
  uint32_t m_dwInvalidKeys = 0;
  uint32_t m_dwInvalidValues = 0;
  uint32_t m_dwDeadFiles = 0;
  uint32_t m_dwMode = kModeNone;
  IProgressSink* m_pSink = nullptr;
  IRegScanProgress* m_pProgress = nullptr;
  // The check under way: keys examined, of how many, and the findings
  // made before it started.
  uint32_t m_dwKeys = 0;
  uint32_t m_dwKeysTotal = 0;
  uint32_t m_dwFoundBefore = 0;
  CFileCheck m_files;
  // Applications whose record says they are installed, for the
  // orphaned-settings search.
  std::vector<std::string> m_installed;
  // Which of them (by index, in their order) have a settings key candidate
  // at or below a key, by the key's folded path: built once per scan.
  std::unordered_map<std::string, std::vector<size_t>> m_settingsKeysOfInstalled;
  // What their records and the program still use, read with m_installed.
  std::unique_ptr<CFilesInUse> m_inUse;
};
