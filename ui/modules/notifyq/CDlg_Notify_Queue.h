#pragma once

#include <QTimer>

#include <cstdint>
#include <map>
#include <vector>

#include "app/Cfg.h"
#include "tools/notifyq/CNotifyQueue.h"
#include "ui/frame/CWizardPage.h"

class CGradientProgressCtrl;
class CSortListCtrl;
class QLabel;
class QMenu;
class QPushButton;

// The notification queue page: lists the notifications registered with
// the device, finds duplicate registrations and deletes the notifications
// the user chooses. The scan runs on the interface thread and keeps it
// responsive by handling pending events between notifications.
class CDlg_Notify_Queue : public CWizardPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdProgress = 1036,
    kIdStatus = 1037,
    kIdList = 1090,
  };
  static constexpr uint32_t kScanFinishedRememberID = 15;
  static constexpr uint32_t kMarkedRememberID = 16;
  static constexpr uint32_t kNoneMarkedRememberID = 17;
  static constexpr int32_t kUnknown = -1;

  explicit CDlg_Notify_Queue(const NotificationQueueSettings& settings, QWidget* pParent = nullptr);

  // What the report reads; kUnknown for a failed scan or no duplicate check.
  int32_t ListedCount() const { return m_nListed; }
  int32_t DuplicatesFound() const { return m_nDuplicates; }
  int32_t DeletedCount() const { return m_nDeleted; }
  uint64_t BytesReclaimed() const { return m_qwReclaimed; }

  // Scans and fills the list: the number of rows, or kUnknown.
  int32_t EnumerateNotifications();
  // The duplicate rule over the rows as shown; bMark ticks the duplicates.
  int CheckDuplicates(bool bMark);
  // Deletes the notifications of all ticked rows.
  void DeleteSelection();
  void OnBtnCancel();

  // The list's commands.
  void OnSelectAll();
  void OnUnselectAll();
  void OnInvertSelection();
  void OnSelectDuplicates();
  void OnDelete();
  void OnDeleteSelected();
  void OnRefresh();

  bool IsScanning() const { return m_bScanning || m_scanTimer.isActive(); }
  CSortListCtrl* List() const { return m_pList; }
  QLabel* Status() const { return m_pStatus; }
  QPushButton* NextButton() const { return m_pNext; }
  QPushButton* CancelButton() const { return m_pCancel; }

  void reject() override { OnBtnCancel(); }

 protected:
  void OnFirstShow() override;

 private:
  void SetUpList();
  QMenu* CreateMenu(bool bOnItem);
  void SetScanPlacement(bool bScanning);
  bool OnScanStep(uint32_t k, uint32_t count, const std::vector<NOTIFICATIONROW>& rows);
  void AddRows(const std::vector<NOTIFICATIONROW>& rows);
  void ShowScanResult();
  [[nodiscard]] bool DeleteRow(int nRow);
  // The buttons and the list.
  void EnableControls(bool bEnable);

  NotificationQueueSettings m_settings;
  // The size of each listed notification by its handle; each row keeps
  // its notification's handle as its data.
  std::map<uint32_t, uint32_t> m_records;
  size_t m_nRowsShown = 0;  // rows of the running scan already in the list
  uint32_t m_dwLastProgress = 0;
  bool m_bScanning = false;
  bool m_bCancelRequested = false;
  QTimer m_scanTimer;  // timer 34322
  int32_t m_nListed = 0;
  int32_t m_nDeleted = 0;
  int32_t m_nDuplicates = kUnknown;
  uint64_t m_qwReclaimed = 0;
  uint32_t m_dwScanError = 0;

  CGradientProgressCtrl* m_pProgress = nullptr;
  CSortListCtrl* m_pList = nullptr;
  QLabel* m_pStatus = nullptr;
  QPushButton* m_pNext = nullptr;
  QPushButton* m_pCancel = nullptr;
  QPushButton* m_pBack = nullptr;
};
