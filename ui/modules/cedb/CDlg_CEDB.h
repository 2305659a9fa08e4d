#pragma once

#include <QTimer>

#include <cstdint>
#include <string>

#include "app/IProgressSink.h"
#include "ui/frame/CWizardPage.h"

class CGradientProgressCtrl;
class CSortListCtrl;
class QPushButton;

// The database browser: the object-store databases with their record
// counts and sizes, and for the database tapped one row per record and one
// column per property. It only reads. The records are walked on a worker
// thread whose events reach the page on the interface thread.
class CDlg_CEDB : public CWizardPage, public IProgressSink {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdClose = 1026, kIdDatabases = 1041, kIdRecords = 1042, kIdProgress = 1043 };
  // Row images of the database list.
  enum Image : int { kImageDatabase = 0, kImageSystemDatabase = 1 };

  explicit CDlg_CEDB(QWidget* pParent = nullptr);
  ~CDlg_CEDB() override;

  CSortListCtrl* Databases() const { return m_pDatabases; }
  CSortListCtrl* Records() const { return m_pRecords; }
  CGradientProgressCtrl* Progress() const { return m_pProgress; }
  bool IsListed() const { return m_bListed; }
  const std::string& OpenDatabase() const { return m_strDatabase; }

  // A tap on a row of either list.
  void OnDatabaseTapped();
  void OnRecordTapped();

  // Events 26 to 28 come on the interface thread, 29 to 31 from the walk.
  void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
              uint32_t dwValue1, uint32_t dwValue2) override;

  // Stops the record walk before the page ends.
  void done(int nResult) override;

 protected:
  void OnFirstShow() override;

 private:
  void SetUpLists();
  void OnListTimer();
  void HandleEvent(const QString& text, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent, uint32_t dwValue1,
                   uint32_t dwValue2);
  void OnProperty(const QString& type, uint32_t dwType, int nIndex, uint32_t dwSize, uint32_t dwNumber);
  void OnRecordValue(const QString& text, uint32_t dwRecord, uint32_t dwCount, int nProperty);
  void OnWalkEnd();
  void StopWalk();
  // Says on the progress bar why the store could not be read.
  void ShowStoreError();

  CGradientProgressCtrl* m_pProgress = nullptr;
  CSortListCtrl* m_pRecords = nullptr;
  CSortListCtrl* m_pDatabases = nullptr;
  QPushButton* m_pClose = nullptr;
  QTimer m_listTimer;  // timer 35843
  int m_nOpenedRow = -1;
  bool m_bHeaderUpdate = false;
  std::string m_strDatabase;
  bool m_bListed = false;
  bool m_bStopping = false;
  uint32_t m_dwLastProgress = 0;
};
