#pragma once

#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/cleanup/CleanupDeleter.h"
#include "tools/cleanup/CollectResultList.h"
#include "tools/cleanup/FSCollect.h"
#include "ui/frame/CListPage.h"

class CWaitWindow;
class QMenu;

// The file system cleanup, one page in three steps: choose the rule sets
// (their sizes are worked out in the background as they are ticked), let
// them collect what they match, and pick what to delete. A worker thread at
// the lowest priority walks the device; the page stops it before it changes
// anything the worker reads, and the worker hands its changes of the list
// to the interface thread and waits until they are made.
class CDlg_File_Cleanup : public CListPage, public ICleanupProgress {
  Q_OBJECT

 public:
  enum Command : uint32_t {
    kCmdAddRuleSet = 33107,
    kCmdDeleteRuleSet = 33104,
    kCmdEditRuleSet = 33105,
    kCmdSelectAll = 32815,
    kCmdUnselectAll = 32816,
    kCmdInvertSelection = 32819,
    kCmdOpenFolder = 33065,
  };
  enum Step : int { kStepRuleSets = 0, kStepCollecting = 1, kStepResults = 2 };
  static constexpr uint32_t kSummaryRememberID = 19;
  static constexpr uint64_t kSizeUnknown = UINT64_MAX;

  struct RuleSetEntry {
    int nRow = -1;
    std::string strName;
    std::string strFile;  // base name
    uint64_t qwTotalSize = kSizeUnknown;
    bool bEnabled = true;
    bool bChecked = true;
    // The file did not load, or the set was off: the worker passes it by.
    bool bPassed = false;
  };

  explicit CDlg_File_Cleanup(QWidget* pParent = nullptr);
  ~CDlg_File_Cleanup() override;

  int CurrentStep() const { return m_nStep; }
  // Read while the worker is stopped.
  const std::vector<RuleSetEntry>& RuleSets() const { return m_entries; }
  const CCollectResultList& Results() const { return m_results; }
  const CleanupOutcome& Outcome() const { return m_outcome; }
  bool IsWorkerRunning() const { return m_worker.joinable(); }

  // The commands of the buttons and menus.
  void OnCommand(uint32_t nCommand);
  void OnNext();
  void OnBack();
  // A tap on a row of the list (-1: on empty space).
  void OnListTap(int nRow);

  [[nodiscard]] bool CreateNewRuleset();
  [[nodiscard]] bool EditRuleset(const std::string& strFile, std::string* pNewFile);
  void OnDeleteRuleset();
  void LoadRulesets();

  // Each warns and returns false when the worker already runs, or does not
  // run; the worker's state is then what the caller wanted.
  bool StartWorkerThread();
  bool StopWorkerThread();
  // Stops the worker when it runs (StopWorkerThread warns when it does not).
  void PauseWorker();
  void DeleteSelectedFiles();

  void OnDeleting(const std::string& title, const std::string& details) override;

  void done(int nResult) override;

 protected:
  void OnFirstShow() override;

 private:
  void WorkerProc();
  // One pass over the rule sets; true when it worked out one of them.
  [[nodiscard]] bool CollectPass();
  // Runs call on the interface thread and waits for it; false when the
  // page stopped the worker meanwhile and call did not run (the worker's
  // loop then ends on its own).
  bool CallInterface(std::function<void()> call);
  void RunPendingCall();

  void SetUpRuleSetList();
  void SetUpResultList();
  void SetStep(int nStep);
  void SetContextMenus(bool bOn);
  void ResetSizes();
  void SetSizeText(int nRow, const QString& text);
  void ShowResults();
  void OnResultsShown();
  void UpdateNext();
  void OnItemChanged(int nRow);
  void SwitchRuleSet(RuleSetEntry& entry, bool bEnabled);
  void SetAllRuleSets(bool bEnabled, bool bInvert);
  RuleSetEntry* EntryOfRow(int nRow);
  int HeldRow() const;
  void RemoveEntry(size_t index);
  void RefreshEntry(RuleSetEntry& entry, const std::string& strFile);
  [[nodiscard]] bool RunEditor(CFSCollect* pCollect);
  void EnableButtons(bool bEnable);

  int m_nStep = kStepRuleSets;  // written by the worker only in a call it waits for
  std::vector<RuleSetEntry> m_entries;
  CFSCollect m_collect;  // the worker's, reset for every rule set
  CCollectResultList m_results;
  CleanupOutcome m_outcome;

  std::thread m_worker;
  std::atomic<bool> m_bStop = false;  // one stop request, for the page and the walk
  std::mutex m_callMutex;
  std::condition_variable m_callChanged;
  std::function<void()> m_pendingCall;
  int m_nTapToggled = -1;  // the row whose box the list ticked during a tap

  QMenu* m_pRuleSetMenu = nullptr;       // menu 1024
  QMenu* m_pRuleSetEmptyMenu = nullptr;  // menu 1025
  QMenu* m_pResultMenu = nullptr;        // menu 1026
  QMenu* m_pResultEmptyMenu = nullptr;   // menu 1027
  CWaitWindow* m_pWait = nullptr;        // while deleting
  QTimer m_openTimer;     // timer 12050
  QTimer m_resultsTimer;  // timer 12051
  QTimer m_nextTimer;     // timer 12052
};
