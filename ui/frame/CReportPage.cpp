/*
 * Collects labelled values as text rows and puts them into a two-column list once the page is on
 * screen. The AddRow forms only append to m_rows, the number forms after turning their value into
 * text. Showing the page starts a one-shot timer, whose Fill copies the rows into the list behind
 * a wait window and sets m_bFilled. Rows therefore have to be added before Fill runs, as a later
 * show does not fill the list again.
 */
#include "ui/frame/CReportPage.h"

#include <QPushButton>

#include "app/Sounds.h"
#include "app/StringTable.h"
#include "resources/StringIds.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/CWaitWindow.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kFillTimerPeriod = 100;  // timer 28523
constexpr int kItemColumnWidth = 160;
constexpr int kValueColumnWidth = 60;
constexpr int kRowIconSize = 16;
constexpr int kMessagesPumpedBeforeFill = 2;

// Indexed by ReportRowStyle, so both must keep the same order; the position is also the image
// index in the list.
const UiIcon kRowIcons[] = {UiIcon::kInformation, UiIcon::kSuccess, UiIcon::kTool,        UiIcon::kError,
                            UiIcon::kFile,        UiIcon::kFolder,  UiIcon::kRegistryKey, UiIcon::kRegistryValue};

// Styles outside the table, such as -1 or 8, fall back to the information icon.
int RowImage(int nStyle) {
  const int nCount = static_cast<int>(std::size(kRowIcons));
  return nStyle >= 0 && nStyle < nCount ? nStyle : kRowInformation;
}

QString NotAvailable() { return QString::fromStdString(LoadStringText(kStrNotAvailable)); }

}  // namespace

// The forward button's role follows SetNotLast.
CReportPage::CReportPage(QWidget* pParent) : CListPage(kRoleNone, pParent) {
  const QString fallback = LoadQText(kStrReportDefault);
  SetHeader(fallback, fallback, DrawUiIcon(UiIcon::kReport, Scaled(32)), kSeparatorButtons);

  m_pList->InsertColumn(-1, LoadQText(kStrReportItemColumn), Qt::AlignLeft, Scaled(kItemColumnWidth));
  m_pList->InsertColumn(-1, LoadQText(kStrReportValueColumn), Qt::AlignLeft, Scaled(kValueColumnWidth));
  m_pList->SetExtendedStyle(CSortListCtrl::kExFullRowSelect);
  m_pList->SetAlternateColors(true);
  m_pList->CreateImageLists(IsHighResolution());
  for (UiIcon icon : kRowIcons) m_pList->AddSmallIcon(QIcon(DrawUiIcon(icon, Scaled(kRowIconSize))));
  m_pList->ApplyImageLists();
  // The base was given kRoleNone, so this call is what first gives the forward button its role.
  SetNotLast(false);

  m_fillTimer.setSingleShot(true);
  m_fillTimer.setInterval(kFillTimerPeriod);
  connect(&m_fillTimer, &QTimer::timeout, this, &CReportPage::Fill);
}

void CReportPage::SetTitles(const QString& title, const QString& subtitle) {
  SetHeader(title, subtitle, DrawUiIcon(UiIcon::kReport, Scaled(32)), kSeparatorButtons);
}

void CReportPage::AddRow(const QString& label, const QString& value, int nStyle) {
  m_rows.push_back({nStyle, label, value});
}

void CReportPage::AddRow(const QString& label, int32_t nValue, const QString& suffix, int nStyle, bool bUnknownCheck) {
  AddRow(label, NumberText(nValue, suffix, bUnknownCheck), nStyle);
}

void CReportPage::AddRow(const QString& label, double dValue, const QString& suffix, int nStyle, bool bUnknownCheck) {
  AddRow(label, FloatText(dValue, suffix, bUnknownCheck), nStyle);
}

void CReportPage::AddPercentRow(const QString& label, double dValue, const QString& suffix, int nStyle,
                                bool bUnknownCheck) {
  AddRow(label, PercentText(dValue, suffix, bUnknownCheck), nStyle);
}

void CReportPage::SetNotLast(bool bNotLast) {
  m_bNotLast = bNotLast;
  ApplyButtonRole(m_pNext, bNotLast ? kRoleNext : kRoleOk, false);
}

QString CReportPage::NumberText(int32_t nValue, const QString& suffix, bool bUnknownCheck) {
  if (bUnknownCheck && nValue == -1) return NotAvailable();
  return QString::fromStdString(FormatText("%d%s", nValue, suffix.toStdString()));
}

QString CReportPage::FloatText(double dValue, const QString& suffix, bool bUnknownCheck) {
  // Only exactly -1.0 counts as unknown: -1.001 is printed as "-1.00" plus the suffix.
  if (bUnknownCheck && dValue == -1.0) return NotAvailable();
  return QString::fromStdString(FormatText("%.2f%s", dValue, suffix.toStdString()));
}

QString CReportPage::PercentText(double dValue, const QString& suffix, bool bUnknownCheck) {
  if (bUnknownCheck && dValue == -1.0) return NotAvailable();
  // The percent sign comes before the suffix: 12.5 with an empty suffix gives "12.50%".
  return QString::fromStdString(FormatText("%.2f%%%s", dValue, suffix.toStdString()));
}

void CReportPage::showEvent(QShowEvent* event) {
  CWizardPage::showEvent(event);
  // A show before the fill restarts the period; after it the list keeps its rows.
  if (!m_bFilled) m_fillTimer.start();
}

void CReportPage::Fill() {
  // Without this the list could repaint while rows are still being added; it is switched on again
  // once the fill is over.
  m_pList->setUpdatesEnabled(false);
  BeginWait();
  CWaitWindow wait(this);
  wait.SetTexts(LoadQText(kStrPleaseWait), LoadQText(kStrLoadingReport));
  wait.Show();
  // The loop below does not return to the event loop, so the wait window gets its chance to appear
  // here.
  for (int i = 0; i < kMessagesPumpedBeforeFill; ++i) PumpOneMessage();
  // Starting from an empty list keeps a repeated fill from doubling the rows.
  m_pList->DeleteAllItems();
  // The columns fit every label and value (the list scrolls when they are
  // wider than the page): a label cut short made "before" and "after"
  // rows read the same.
  m_pList->BeginFill();
  for (const ReportRow& row : m_rows) {
    const int nRow = m_pList->AddItem(-1, row.label, RowImage(row.nStyle));
    m_pList->SetItemText(nRow, 1, row.value);
  }
  m_pList->EndFill();
  wait.Close();
  raise();
  activateWindow();
  EndWait();
  m_pList->setUpdatesEnabled(true);
  // Set last, so IsFilled() does not report true while rows are still missing.
  m_bFilled = true;
  CSounds::Play(kSoundReport);
}
