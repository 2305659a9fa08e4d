#include "ui/modules/cedb/CDlg_CEDB.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QThread>

#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/LastError.h"
#include "resources/StringIds.h"
#include "tools/cedb/CEDBRecord.h"
#include "tools/cedb/DBWalks.h"
#include "ui/controls/CFlatButton.h"
#include "ui/controls/CGradientProgressCtrl.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/FontCache.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kListTimerPeriod = 100;  // timer 35843
constexpr uint32_t kProgressInterval = 100;
constexpr int kPercent = 100;
constexpr int kHeaderIconSize = 32;
constexpr int kSmallIconSize = 16;
constexpr int kPropertyWidth = 50;
constexpr char kSystemMark = '\\';

struct ColumnLook {
  uint32_t nHeading;
  int nWidth;
  Qt::Alignment align;
  int nKind;
};
const ColumnLook kDatabaseColumns[] = {{kStrBrowserColDatabase, 80, Qt::AlignLeft, CSortListCtrl::kKindText},
                                       {kStrBrowserColRecords, 50, Qt::AlignRight, CSortListCtrl::kKindNumber},
                                       {kStrBrowserColSize, 50, Qt::AlignRight, CSortListCtrl::kKindNumber}};

using Page = CDlg_CEDB;

// The tables are handed over as bare pointers, so the empty last record marks the end and must
// stay last. The landscape and square tables give both lists less height than this one.
const PlacementRecord kPortraitTable[] = {
    {Page::kIdDatabases, 2, 20, 156, 50, 0, 0, kFont8},
    {Page::kIdRecords, 2, 73, 156, 73, 0, 0, kFont8},
    {Page::kIdProgress, 2, 150, 103, 13, 0, 0, kFont8},
    {Page::kIdClose, 108, 150, 50, 13, kRoleClose, 1, kFont8},
    {},
};
const PlacementRecord kLandscapeTable[] = {
    {Page::kIdDatabases, 2, 20, 209, 30, 0, 0, kFont8},
    {Page::kIdRecords, 2, 53, 209, 44, 0, 0, kFont8},
    {Page::kIdProgress, 2, 101, 140, 13, 0, 0, kFont8},
    {Page::kIdClose, 145, 101, 66, 13, kRoleClose, 1, kFont8},
    {},
};
const PlacementRecord kSquareTable[] = {
    {Page::kIdDatabases, 2, 20, 156, 30, 0, 0, kFont8},
    {Page::kIdRecords, 2, 53, 156, 44, 0, 0, kFont8},
    {Page::kIdProgress, 2, 101, 103, 13, 0, 0, kFont8},
    {Page::kIdClose, 108, 101, 50, 13, kRoleClose, 1, kFont8},
    {},
};

// Texts and flags are shown at the left, numbers at the right.
Qt::Alignment PropertyAlignment(uint32_t dwType) {
  switch (dwType) {
    case platform::kCevtBlob:
    case platform::kCevtBool:
    case platform::kCevtFiletime:
    case platform::kCevtLpwstr: return Qt::AlignLeft;
    default: return Qt::AlignRight;
  }
}

// The walk's events wait on the interface thread; this keeps them coming
// while the page waits for the walk to stop.
void PumpEvents() { QCoreApplication::processEvents(); }

}  // namespace

CDlg_CEDB::CDlg_CEDB(QWidget* pParent) : CWizardPage(pParent) {
  SetHeader(LoadQText(kStrBrowserTitle), QString(), DrawUiIcon(UiIcon::kDatabases, Scaled(kHeaderIconSize)),
            kSeparatorButtons);
  m_pProgress = new CGradientProgressCtrl(this);
  m_pRecords = new CSortListCtrl(this);
  m_pDatabases = new CSortListCtrl(this);
  m_pClose = new CFlatButton(this);
  connect(m_pClose, &QPushButton::clicked, this, &CWizardPage::EndCancel);

  Frame().BindControl(kIdProgress, m_pProgress);
  Frame().BindControl(kIdRecords, m_pRecords);
  Frame().BindControl(kIdDatabases, m_pDatabases);
  Frame().BindControl(kIdClose, m_pClose);
  SetPlacementTables(kPortraitTable, kLandscapeTable, kSquareTable);
  SetUpLists();
  m_pProgress->SetRange(0, kPercent);

  m_listTimer.setSingleShot(true);
  m_listTimer.setInterval(kListTimerPeriod);
  connect(&m_listTimer, &QTimer::timeout, this, &CDlg_CEDB::OnListTimer);
}

// A page destroyed without ending still lets no walk reach it afterwards.
CDlg_CEDB::~CDlg_CEDB() {
  SetDBSink(nullptr);
  StopWalk();
}

void CDlg_CEDB::SetUpLists() {
  for (size_t c = 0; c < std::size(kDatabaseColumns); ++c) {
    const ColumnLook& column = kDatabaseColumns[c];
    m_pDatabases->InsertColumn(-1, LoadQText(column.nHeading), column.align, Scaled(column.nWidth));
    m_pDatabases->SetColumnKind(static_cast<int>(c), column.nKind);
  }
  m_pDatabases->CreateImageLists(IsHighResolution());
  // The order of the icons must match the Image enum: the first added is image 0, the second image
  // 1.
  m_pDatabases->AddSmallIcon(QIcon(DrawUiIcon(UiIcon::kDatabases, Scaled(kSmallIconSize))));
  m_pDatabases->AddSmallIcon(QIcon(DrawUiIcon(UiIcon::kTool, Scaled(kSmallIconSize))));
  m_pDatabases->ApplyImageLists();
  m_pRecords->CreateImageLists(IsHighResolution());
  m_pRecords->AddSmallIcon(QIcon(DrawUiIcon(UiIcon::kFile, Scaled(kSmallIconSize))));
  m_pRecords->ApplyImageLists();
  // Record lists are long: their columns are fitted once, at the end.
  m_pRecords->SetAutoSize(false);
  for (CSortListCtrl* pList : {m_pDatabases, m_pRecords}) {
    pList->SetExtendedStyle(CSortListCtrl::kExFullRowSelect);
    pList->SetAlternateColors(true);
    pList->SetSortOnHeaderTap(true);
  }
  connect(m_pDatabases, &CSortListCtrl::Tapped, this, &CDlg_CEDB::OnDatabaseTapped);
  connect(m_pRecords, &CSortListCtrl::Tapped, this, &CDlg_CEDB::OnRecordTapped);
}

void CDlg_CEDB::OnFirstShow() { m_listTimer.start(); }

void CDlg_CEDB::OnListTimer() {
  m_pDatabases->setUpdatesEnabled(false);
  SetDBSink(this);
  if (!EnumerateDBs()) ShowStoreError();
  SetDBSink(nullptr);
  m_pDatabases->setUpdatesEnabled(true);
  m_bListed = true;
}

void CDlg_CEDB::OnDatabaseTapped() {
  const int nRow = m_pDatabases->GetFirstSelected();
  if (nRow < 0 || nRow == m_nOpenedRow || m_bStopping) return;
  // The walk of the database shown last must not add to the new one's rows.
  StopWalk();
  m_pProgress->SetWindowText(QString());
  m_pProgress->ResetStartTime();
  m_pProgress->SetPos(0);
  m_pRecords->DeleteAllItems();
  while (m_pRecords->GetColumnCount() > 0) m_pRecords->DeleteColumn(0);
  const std::string name = m_pDatabases->GetItemText(nRow, 0).toStdString();
  SetDBSink(this);
  m_bHeaderUpdate = false;
  if (!EnumDBProps(name, 0)) {
    ShowStoreError();
    return;
  }
  m_strDatabase = name;
  m_dwLastProgress = 0;
  EnumDBRecords(name, PumpEvents);
  m_nOpenedRow = nRow;
}

void CDlg_CEDB::OnRecordTapped() {
  const int nRow = m_pRecords->GetFirstSelected();
  if (nRow < 0 || m_strDatabase.empty()) return;
  m_bHeaderUpdate = true;
  if (!EnumDBProps(m_strDatabase, static_cast<uint32_t>(m_pRecords->GetItemData(nRow)))) ShowStoreError();
  m_bHeaderUpdate = false;
}

void CDlg_CEDB::ShowStoreError() {
  m_pProgress->SetWindowText(FormatPageText(kStrStoreUnreadable, platform::ErrorCodeText(platform::LastErrorCode())));
}

void CDlg_CEDB::Notify(const char* pszText1, const char*, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
                       uint32_t dwValue1, uint32_t dwValue2) {
  const QString text = pszText1 ? QString::fromUtf8(pszText1) : QString();
  // A blocking queued call to the caller's own thread would deadlock, so events raised on the
  // interface thread are handled directly. The worker waits until its event has been handled,
  // which keeps the events in order and stops it from running ahead of the list.
  if (QThread::currentThread() == thread()) {
    HandleEvent(text, dwPosition, dwTotal, dwEvent, dwValue1, dwValue2);
    return;
  }
  QMetaObject::invokeMethod(
      this, [=, this] { HandleEvent(text, dwPosition, dwTotal, dwEvent, dwValue1, dwValue2); },
      Qt::BlockingQueuedConnection);
}

void CDlg_CEDB::HandleEvent(const QString& text, uint32_t dwPosition, uint32_t dwTotal, uint32_t dwEvent,
                            uint32_t dwValue1, uint32_t dwValue2) {
  // The numbers change meaning with the event. For a property, dwPosition is the type, dwTotal the
  // column, dwValue1 the size and dwValue2 the number; for a value, dwValue1 is the record,
  // dwTotal the record count and dwValue2 the column.
  switch (dwEvent) {
    case kEventDatabaseFound: {
      const int nRow = m_pDatabases->AddItem(
          -1, text, text.startsWith(QChar(kSystemMark)) ? kImageSystemDatabase : kImageDatabase);
      m_pDatabases->SetItemText(nRow, 1, QString::number(dwValue1));
      m_pDatabases->SetItemText(nRow, 2, QString::number(dwValue2));
      break;
    }
    case kEventDatabasesEnd: m_pDatabases->AutoSizeColumns(); break;
    case kEventRecordProperty: OnProperty(text, dwPosition, static_cast<int>(dwTotal), dwValue1, dwValue2); break;
    case kEventRecordValue: OnRecordValue(text, dwValue1, dwTotal, static_cast<int>(dwValue2)); break;
    // Ends the pause in repainting that OnRecordValue starts with record 0.
    case kEventRecordEnd: m_pRecords->setUpdatesEnabled(true); break;
    case kEventRecordWalkEnd: OnWalkEnd(); break;
    default: break;
  }
}

void CDlg_CEDB::OnProperty(const QString& type, uint32_t dwType, int nIndex, uint32_t dwSize, uint32_t dwNumber) {
  const QString heading = QString::fromStdString(CEDBRecord::Heading(type.toStdString(), dwSize, dwNumber));
  if (m_bHeaderUpdate) {
    // A property beyond the present columns is skipped, since renaming must not add columns the
    // rows were not filled for.
    if (nIndex < m_pRecords->GetColumnCount()) m_pRecords->headerItem()->setText(nIndex, heading);
    return;
  }
  m_pRecords->InsertColumn(nIndex, heading, PropertyAlignment(dwType), Scaled(kPropertyWidth));
}

// Values go into columns by their place in the record; a record with more
// properties than the columns shows only those that have one.
void CDlg_CEDB::OnRecordValue(const QString& text, uint32_t dwRecord, uint32_t dwCount, int nProperty) {
  if (nProperty >= m_pRecords->GetColumnCount()) return;
  // Property 0 creates the row and later properties fill it in. The row is found by its record
  // number, as a tap on a heading may have sorted the list meanwhile, and the search starts at the
  // bottom, where new rows are added.
  if (nProperty != 0) {
    for (int nRow = m_pRecords->GetItemCount() - 1; nRow >= 0; --nRow) {
      if (m_pRecords->GetItemData(nRow) != dwRecord) continue;
      m_pRecords->SetItemText(nRow, nProperty, text);
      break;
    }
    return;
  }
  if (dwRecord == 0) m_pRecords->setUpdatesEnabled(false);
  const int nRow = m_pRecords->AddItem(-1, text, 0);
  m_pRecords->SetItemData(nRow, dwRecord);
  const uint32_t dwNow = platform::Clock::TickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x60 gives
  // 0x70, or 112 ms, which is enough for an update.
  if (dwNow - m_dwLastProgress < kProgressInterval) return;
  m_dwLastProgress = dwNow;
  // Record 50 of 200 gives 5000 / 200 = 25. The product is 64 bits wide because record numbers
  // above about 42 million would overflow 32 bits; a count of zero gives 0, and the cap holds if
  // records are added during the walk.
  const int nPercent = dwCount ? static_cast<int>(std::min<uint64_t>(uint64_t{dwRecord} * kPercent / dwCount, kPercent)) : 0;
  if (m_pProgress->GetPos() != nPercent) m_pProgress->SetPos(nPercent);
}

void CDlg_CEDB::OnWalkEnd() {
  m_pRecords->AutoSizeColumns();
  m_pProgress->SetPos(kPercent);
  m_pProgress->SetWindowText(FormatPageText(kStrWalkDone, m_strDatabase));
}

// The worker may be blocked in Notify, waiting for this thread, so events are pumped until it
// stops; a plain wait would leave both threads waiting for each other. Repainting is switched on
// again because a walk cut short after record 0 may never send the event that does so.
void CDlg_CEDB::StopWalk() {
  m_bStopping = true;
  StopDBRecordWalk(PumpEvents);
  m_bStopping = false;
  m_pRecords->setUpdatesEnabled(true);
}

void CDlg_CEDB::done(int nResult) {
  // Pumping in StopWalk can deliver a tap on Close. Returning here keeps the page from ending
  // inside a stop that is still under way.
  if (m_bStopping) return;
  StopWalk();
  SetDBSink(nullptr);
  CWizardPage::done(nResult);
}
