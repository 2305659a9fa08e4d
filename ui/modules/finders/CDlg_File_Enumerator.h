#pragma once

#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/IProgressSink.h"
#include "tools/duplicates/CFSDupFileEnumerator.h"
#include "tools/largeitems/CFSLargeFileEnumerator.h"
#include "tools/largeitems/CFSLargeFolderEnumerator.h"
#include "tools/shortcuts/CFSBadLnkEnumerator.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/CWizardPage.h"

class CGradientProgressCtrl;
class CSortListCtrl;
class QLabel;
class QMenu;
class QPushButton;

// What a finder page leaves for its report.
struct FinderResults {
  uint32_t dwFilesSeen = 0;  // duplicates: files seen; shortcuts: shortcut files read
  uint32_t dwDuplicates = 0;
  uint64_t qwDuplicateBytes = 0;
  uint32_t dwInvalid = 0;  // invalid shortcuts listed
  uint32_t dwFixable = 0;
  std::vector<std::string> deletedNames;
  std::vector<uint64_t> deletedSizes;
  std::vector<std::string> fixedNames;
  uint32_t dwFoldersMeasured = 0;
  std::vector<LargeFileEntry> largeFiles;
  std::vector<LargeFolderEntry> largeFolders;
  bool bSkipROMFiles = false;  // of the large-item scan: the store's share leaves ROM out
};

// The work page of the four finders: it runs the scan of its mode on the
// interface thread with two status lines and two bars, lists what was
// found, and lets the user delete duplicates and invalid shortcuts and fix
// shortcuts. Every delete and fix is checked again just before it is made.
class CDlg_File_Enumerator : public CWizardPage, public IProgressSink {
  Q_OBJECT

 public:
  enum Mode : int { kModeDuplicates = 1, kModeShortcuts = 2, kModeLargeFiles = 3, kModeLargeFolders = 4 };
  enum ControlId : uint32_t {
    kIdList = 1035,
    kIdMainBar = 1036,
    kIdMainStatus = 1037,
    kIdExtBar = 1038,
    kIdExtStatus = 1039,
  };
  // Row pictures.
  enum Image : int { kImageMaster = 0, kImageDuplicate = 1, kImageFixable = 1, kImageNotFixable = 2, kImageItem = 0 };
  enum RememberID : uint32_t {
    kDupStatsRememberID = 9,
    kLinkStatsRememberID = 10,
    kFixedRememberID = 11,
    kFixFailedRememberID = 12,
    kLargeFilesRememberID = 13,
    kLargeFoldersRememberID = 14,
  };
  // Status lines and bars follow the scan at most this often.
  static constexpr uint32_t kUpdateInterval = 201;
  // Row data of a row marked for removal.
  static constexpr uintptr_t kRowRemoved = UINTPTR_MAX;

  explicit CDlg_File_Enumerator(int nMode, QWidget* pParent = nullptr);

  int Mode() const { return m_nMode; }
  const FinderResults& Results() const { return m_results; }
  bool IsBusy() const { return m_bBusy; }
  bool IsScanned() const { return m_bScanned; }
  CSortListCtrl* List() const { return m_pList; }
  QLabel* MainStatus() const { return m_pMainStatus; }
  QLabel* ExtStatus() const { return m_pExtStatus; }
  CGradientProgressCtrl* MainBar() const { return m_pMainBar; }
  CGradientProgressCtrl* ExtBar() const { return m_pExtBar; }
  QPushButton* NextButton() const { return m_pNext; }
  QMenu* ItemMenu() const { return m_pItemMenu; }
  QMenu* BarMenu() const { return m_pBarMenu; }
  const CFSDupFileEnumerator& DuplicateFinder() const { return m_dupFinder; }
  const CFSBadLnkEnumerator& ShortcutFinder() const { return m_linkFinder; }

  // The commands of the menus; a row of -1 is the row last held.
  void OnSelectAll();
  void OnUnselectAll();
  void OnInvertSelection();
  void OnSelectDuplicates();
  void OnSelectFixable(bool bFixable);
  void OnOpenFolder(int nRow = -1);
  void OnDeleteFile(int nRow = -1);
  void OnDeleteSelected();
  void OnFixShortcut(int nRow = -1);
  void OnFixSelected();

  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override;

  // While a scan runs, Cancel asks it to stop and nothing else ends the page.
  void done(int nResult) override;

 protected:
  void OnFirstShow() override;

 private:
  struct Throttle {
    uint32_t dwLast = 0;
    bool bUsed = false;
    bool Due(bool bForce);
  };

  void SetUpColumns();
  void SetUpMenus();
  QMenu* AddMenu(bool bWithRowCommands);
  void OnStartTimer();
  void BeginScan(uint32_t nStatusID);
  void EndScan();
  void Scan();
  void ScanDuplicates();
  void ScanShortcuts();
  void ScanLargeFiles();
  void ScanLargeFolders();
  void ShowFinalBars();

  void FillList(size_t nEntries, const std::function<void(size_t)>& addRow);
  void SetLine(QLabel* pLine, Throttle* pThrottle, const QString& text, bool bForce);
  void SetBar(CGradientProgressCtrl* pBar, Throttle* pThrottle, uint32_t dwPosition, bool bForce);
  void SetBarRange(CGradientProgressCtrl* pBar, uint32_t dwTotal);

  int HeldRow(int nRow) const;
  size_t EntryOf(int nRow) const;
  std::string RowPath(int nRow) const;
  uint64_t RowSize(int nRow) const;
  // Asks and deletes one row's file; kBoxResultYes... as the walk needs it.
  [[nodiscard]] bool DeleteRow(int nRow);
  [[nodiscard]] bool CheckBeforeDelete(int nRow, const std::string& path);
  [[nodiscard]] bool ConfirmLastCopy(const std::string& path);
  [[nodiscard]] bool FixRow(int nRow, bool bWithBoxes);
  void RemoveMarkedRows();
  void ShowNotDeleted(uint32_t nTextID, const std::string& path);

  int m_nMode;
  FinderResults m_results;
  CFSDupFileEnumerator m_dupFinder;
  CFSBadLnkEnumerator m_linkFinder;
  CFSLargeFileEnumerator m_fileFinder;
  CFSLargeFolderEnumerator m_folderFinder;
  bool m_bBusy = false;
  bool m_bCancelled = false;  // Cancel during the scan or the list's fill
  bool m_bScanned = false;
  QTimer m_startTimer;  // timer 35906
  CWaitWindow m_waitWindow;
  Throttle m_mainLine;
  Throttle m_extLine;
  Throttle m_mainBarTime;
  Throttle m_extBarTime;
  QLabel* m_pMainStatus = nullptr;
  QLabel* m_pExtStatus = nullptr;
  CGradientProgressCtrl* m_pMainBar = nullptr;
  CGradientProgressCtrl* m_pExtBar = nullptr;
  CSortListCtrl* m_pList = nullptr;
  QMenu* m_pItemMenu = nullptr;
  QMenu* m_pBarMenu = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pBack = nullptr;
  QPushButton* m_pNext = nullptr;
};
