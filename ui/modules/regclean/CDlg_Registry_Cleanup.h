#pragma once

#include <QTimer>

#include <cstdint>
#include <vector>

#include "app/Cfg.h"
#include "app/IProgressSink.h"
#include "tools/regclean/CRegCleanupDeleter.h"
#include "tools/regclean/RegCleanupEntry.h"
#include "ui/frame/CListPage.h"

class CWaitWindow;
class QMenu;

// The work page of the registry cleanup: scans the registry when it
// opens, lists what it found with a check box per entry, and deletes the
// ticked entries after a confirmation.
class CDlg_Registry_Cleanup : public CListPage, public IProgressSink {
  Q_OBJECT

 public:
  // Row images.
  enum Image : int { kImageFile = 0, kImageValue = 1, kImageKey = 2 };
  static constexpr uint32_t kFoundRememberID = 20;
  static constexpr uint32_t kNothingFoundRememberID = 21;

  explicit CDlg_Registry_Cleanup(const RegistryCleanupSettings& settings, QWidget* pParent = nullptr);

  // What the report takes once the page has ended.
  const std::vector<REGCLEANUPENTRY>& Entries() const { return m_entries; }
  const CRegCleanupDeleter& Deleter() const { return m_deleter; }

  bool IsScanned() const { return m_bScanned; }

  // The list's commands.
  void OnSelectAll();
  void OnUnselectAll();
  void OnInvertSelection();

  // The scanner's events name the check that starts.
  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override;

  // The page cannot be left while it scans or deletes.
  void reject() override;

 protected:
  void OnFirstShow() override;

 private:
  void SetUpList();
  void OnScanTimer();
  void Scan();
  void FillList();
  void ShowScanSummary();
  void UpdateNext();
  void OnNext();
  void DeleteSelectedItems();
  void ShowDeleting(const REGCLEANUPENTRY& entry);
  void EnableButtons(bool bEnable);

  RegistryCleanupSettings m_settings;
  std::vector<REGCLEANUPENTRY> m_entries;
  CRegCleanupDeleter m_deleter;
  bool m_bScanned = false;
  bool m_bBusy = false;
  CWaitWindow* m_pWait = nullptr;  // while scanning or deleting
  QTimer m_scanTimer;              // timer 12218
  QTimer m_nextTimer;              // timer 12219
  QMenu* m_pMenu = nullptr;
};
