#pragma once

#include <cstdint>
#include <functional>
#include <map>

class QWidget;

// Action identifiers of the modules (9 is no action).
enum ActionId : uint32_t {
  kActFragmentationCheck = 1,
  kActDefragment = 2,
  kActSlackAnalysis = 3,
  kActFormat = 4,
  kActFindLargeFiles = 5,
  kActFindLargeFolders = 6,
  kActDatabases = 7,
  kActDuplicateFiles = 8,
  kActBadLinks = 10,
  kActNotificationQueue = 11,
  kActFileSystemCleanup = 12,
  kActRegistryCleanup = 13,
};

struct ActionEntry {
  uint32_t nActionID;
  const char* pchLogName;     // "laDefragment"
  const char* pchDriverName;  // "ACT_Defragment"
  bool bFATChain;             // may change a volume: ends with the soft-reset question
};

// Maps an action to its module's driver, which runs the module's chain of
// pages over the launcher. A module whose pages are not built has no
// driver, and its action is refused.
class CDispatcher {
 public:
  // Runs a chain to its end; the result is not looked at.
  using Driver = std::function<int(QWidget* pLauncher)>;

  explicit CDispatcher(QWidget* pLauncher);

  // 1 when the action is known and its driver ran, 0 otherwise.
  int LaunchAction(uint32_t nActionID);

  void SetDriver(uint32_t nActionID, Driver driver);
  bool HasDriver(uint32_t nActionID) const;
  // What a Yes to the soft-reset question does (tests replace it).
  void SetSoftReset(std::function<void()> softReset) { m_softReset = std::move(softReset); }

  // nullptr for an identifier that is not an action.
  static const ActionEntry* FindAction(uint32_t nActionID);

 private:
  void OfferSoftReset();

  QWidget* m_pLauncher;
  std::map<uint32_t, Driver> m_drivers;
  std::function<void()> m_softReset;
};
