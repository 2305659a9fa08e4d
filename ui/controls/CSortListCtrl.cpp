/*
 * Shows a multi-column list whose rows can be filled in batches, fitted, checked and sorted by
 * column kind. During a fill, appended rows wait in m_filledRows, and Row gives them and the
 * listed rows one continuous numbering; TakeFilledRows moves them into the tree, and code that
 * changes columns, deletes a single row or sorts calls it first. Each column remembers its widest
 * text, so FitColumn sets a width without visiting the rows. Header taps lead to Sort, which
 * compares through CompareRows and CompareByKind, while long presses and context-menu events meet
 * in OnTapAndHold.
 */
#include "ui/controls/CSortListCtrl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

#include "ui/controls/CTapAndHold.h"
#include "ui/controls/ControlScale.h"
#include "ui/controls/LocalDateTime.h"

namespace {

constexpr int kDataRole = Qt::UserRole;
constexpr int kSmallIconSize = 16;  // scaled
constexpr int kLargeIconSize = 32;  // scaled
constexpr int kHeadingPadding = 12; // scaled
constexpr uint64_t kKilobyte = 1024;
constexpr uint64_t kMegabyte = 1048576;
constexpr uint64_t kGigabyte = 1073741824;
// FormatSize writes hundredths; these are a hundredth of each unit, rounded.
constexpr uint64_t kKilobyteHundredth = 10;
constexpr uint64_t kMegabyteHundredth = 10240;
constexpr uint64_t kGigabyteHundredth = 5 * (uint64_t{1} << 21);

int Sign(int64_t n) { return n < 0 ? -1 : n > 0 ? 1 : 0; }

// Parsing stops at the first character that doesn't fit, so "12 files" gives 12, and a text
// without a leading number gives 0.
int64_t LeadingInteger(const QString& text) { return std::strtoll(text.toStdString().c_str(), nullptr, 10); }

[[nodiscard]] bool EndsWithUnit(const QString& text, const char* unit) {
  return text.endsWith(QLatin1String(unit)) || text.endsWith(QLatin1String(unit) + QLatin1Char('B'));
}

}  // namespace

CSortListCtrl::CSortListCtrl(QWidget* pParent) : QTreeWidget(pParent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setColumnCount(0);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  connect(header(), &QHeaderView::sectionClicked, this, &CSortListCtrl::OnHeaderTap);
  connect(new CTapAndHold(viewport()), &CTapAndHold::Held, this, [this](QPoint point) {
    m_holdPoint = point;
    OnTapAndHold();
  });
}

// With 100 listed and 5 waiting rows, row 102 is m_filledRows[2]. A row outside the range gives
// nullptr, on which SetItemText, DeleteItem and SetCheck rely to refuse it.
QTreeWidgetItem* CSortListCtrl::Row(int nRow) const {
  if (nRow < 0 || nRow >= GetItemCount()) return nullptr;
  const int nListed = topLevelItemCount();
  return nRow < nListed ? topLevelItem(nRow) : m_filledRows[nRow - nListed];
}

int CSortListCtrl::InsertColumn(int nPos, const QString& heading, Qt::Alignment format, int nWidth) {
  // The loop below visits just the tree's rows, so waiting rows must enter it first or their texts
  // would stay in the old columns.
  TakeFilledRows();
  const int nCount = GetColumnCount();
  if (nPos < 0 || nPos > nCount) nPos = nCount;
  setColumnCount(nCount + 1);
  // Texts right of the new column move one column on.
  for (int nRow = -1; nRow < topLevelItemCount(); ++nRow) {
    QTreeWidgetItem* pItem = nRow < 0 ? headerItem() : topLevelItem(nRow);
    // Runs from right to left so that no text is overwritten before it is moved: inserting at 1
    // into three columns moves 1 to 2 only after 2 has gone to 3.
    for (int c = nCount; c > nPos; --c) {
      pItem->setText(c, pItem->text(c - 1));
      pItem->setTextAlignment(c, Qt::Alignment(pItem->textAlignment(c - 1)));
    }
    pItem->setText(nPos, QString());
    pItem->setTextAlignment(nPos, format | Qt::AlignVCenter);
  }
  headerItem()->setText(nPos, heading);
  if (nWidth == kFitHeading) {
    nWidth = header()->fontMetrics().horizontalAdvance(heading) + CControlScale::Scaled(kHeadingPadding);
  }
  // A column narrower than its heading would cut the heading short.
  setColumnWidth(nPos, std::max(nWidth, header()->sectionSizeHint(nPos)));
  // The width kept here, measured or given, is the minimum for later fits.
  m_columns.insert(m_columns.begin() + nPos, Column{nWidth, kKindText});
  if (m_nSortColumn >= nPos) ++m_nSortColumn;
  return nPos;
}

bool CSortListCtrl::DeleteColumn(int nColumn) {
  TakeFilledRows();
  const int nCount = GetColumnCount();
  if (nColumn < 0 || nColumn >= nCount) return false;
  for (int nRow = -1; nRow < topLevelItemCount(); ++nRow) {
    QTreeWidgetItem* pItem = nRow < 0 ? headerItem() : topLevelItem(nRow);
    for (int c = nColumn; c + 1 < nCount; ++c) {
      pItem->setText(c, pItem->text(c + 1));
      pItem->setTextAlignment(c, Qt::Alignment(pItem->textAlignment(c + 1)));
    }
  }
  m_columns.erase(m_columns.begin() + nColumn);
  setColumnCount(nCount - 1);
  for (int c = nColumn; c < nCount - 1; ++c) setColumnWidth(c, std::max(columnWidth(c + 1), m_columns[c].nMinWidth));
  // Deleting the sorted column leaves no sort column, so the next Sort starts ascending; a sorted
  // column further right moves down by one.
  if (m_nSortColumn == nColumn) m_nSortColumn = -1;
  if (m_nSortColumn > nColumn) --m_nSortColumn;
  return true;
}

bool CSortListCtrl::SetColumnKind(int nColumn, int nKind) {
  if (nColumn < 0 || nColumn >= GetColumnCount() || nKind < kKindText || nKind > kKindFloat) return false;
  m_columns[nColumn].nKind = nKind;
  return true;
}

int CSortListCtrl::GetColumnKind(int nColumn) const {
  return nColumn >= 0 && nColumn < GetColumnCount() ? m_columns[nColumn].nKind : -1;
}

int CSortListCtrl::InsertItem(int nRow, const QString& text, int nImage) {
  if (nRow < 0 || nRow > GetItemCount()) nRow = GetItemCount();
  auto* pItem = new QTreeWidgetItem();
  for (int c = 0; c < GetColumnCount(); ++c) pItem->setTextAlignment(c, Qt::Alignment(headerItem()->textAlignment(c)));
  pItem->setText(0, text);
  if (nImage >= 0 && nImage < static_cast<int>(m_smallIcons.size())) pItem->setIcon(0, m_smallIcons[nImage]);
  if (m_dwExtendedStyle & kExCheckBoxes) pItem->setCheckState(0, Qt::Unchecked);
  // Only a row appended during a fill can wait. One inserted further up needs its real place, so
  // the waiting rows enter the tree first and nRow then counts over all of them.
  if (m_bFilling && nRow == GetItemCount()) {
    // A batch's rows enter the list together, once their texts are set.
    if (m_filledRows.size() >= kFillBatchRows) TakeFilledRows();
    m_filledRows.append(pItem);
    return nRow;
  }
  TakeFilledRows();
  insertTopLevelItem(nRow, pItem);
  if (GetColumnCount() > 0) TextChanged(pItem, 0);
  return nRow;
}

int CSortListCtrl::AddItem(int nRow, const QString& text, int nImage) { return InsertItem(nRow, text, nImage); }

bool CSortListCtrl::SetItemText(int nRow, int nColumn, const QString& text) {
  QTreeWidgetItem* pItem = Row(nRow);
  if (!pItem || nColumn < 0 || nColumn >= GetColumnCount()) return false;
  pItem->setText(nColumn, text);
  // A waiting row has no model index to measure yet; TakeFilledRows measures all its columns
  // later.
  if (nRow < topLevelItemCount()) TextChanged(pItem, nColumn);
  return true;
}

QString CSortListCtrl::GetItemText(int nRow, int nColumn) const {
  const QTreeWidgetItem* pItem = Row(nRow);
  return pItem ? pItem->text(nColumn) : QString();
}

bool CSortListCtrl::DeleteItem(int nRow) {
  if (!Row(nRow)) return false;
  // After this, nRow is a plain tree index. takeTopLevelItem hands the row over to the caller,
  // hence the delete. The widest text is not measured again, so the columns don't shrink.
  TakeFilledRows();
  delete takeTopLevelItem(nRow);
  return true;
}

void CSortListCtrl::DeleteAllItems() {
  // Waiting rows don't belong to the tree yet, so clear would not free them.
  qDeleteAll(m_filledRows);
  m_filledRows.clear();
  clear();
  for (Column& column : m_columns) column.nWidestText = 0;
}

uintptr_t CSortListCtrl::GetItemData(int nRow) const {
  const QTreeWidgetItem* pItem = Row(nRow);
  // A result of 0 stands both for a missing row and for a row without data.
  return pItem ? pItem->data(0, kDataRole).value<qulonglong>() : 0;
}

bool CSortListCtrl::SetItemData(int nRow, uintptr_t dwData) {
  QTreeWidgetItem* pItem = Row(nRow);
  if (!pItem) return false;
  pItem->setData(0, kDataRole, QVariant::fromValue<qulonglong>(dwData));
  return true;
}

int CSortListCtrl::GetSelectedItems(int nMaximum, std::vector<int>* pRows) const {
  pRows->clear();
  for (int nRow = 0; nRow < GetItemCount() && static_cast<int>(pRows->size()) < nMaximum; ++nRow) {
    if (Row(nRow)->isSelected()) pRows->push_back(nRow);
  }
  return static_cast<int>(pRows->size());
}

int CSortListCtrl::GetFirstSelected() const {
  std::vector<int> rows;
  return GetSelectedItems(1, &rows) ? rows[0] : -1;
}

bool CSortListCtrl::SetCheck(int nRow, bool bChecked) {
  QTreeWidgetItem* pItem = Row(nRow);
  // A list without check boxes would grow one on the row.
  if (!pItem || !(m_dwExtendedStyle & kExCheckBoxes)) return false;
  pItem->setCheckState(0, bChecked ? Qt::Checked : Qt::Unchecked);
  return true;
}

bool CSortListCtrl::GetCheck(int nRow) const {
  const QTreeWidgetItem* pItem = Row(nRow);
  return pItem && pItem->checkState(0) == Qt::Checked;
}

void CSortListCtrl::CheckAll() {
  for (int nRow = 0; nRow < GetItemCount(); ++nRow) SetCheck(nRow, true);
}

void CSortListCtrl::UncheckAll() {
  for (int nRow = 0; nRow < GetItemCount(); ++nRow) SetCheck(nRow, false);
}

void CSortListCtrl::InvertChecks() {
  for (int nRow = 0; nRow < GetItemCount(); ++nRow) SetCheck(nRow, !GetCheck(nRow));
}

int CSortListCtrl::CountChecked() const {
  int nCount = 0;
  for (int nRow = 0; nRow < GetItemCount(); ++nRow) nCount += GetCheck(nRow) ? 1 : 0;
  return nCount;
}

void CSortListCtrl::CreateImageLists(bool bHighResolution) {
  const int nFactor = bHighResolution ? 2 : 1;
  // High resolution doubles the sizes: 32 and 64 instead of 16 and 32. The icons held so far are
  // dropped, so indexes start again at 0.
  m_nSmallIconSize = kSmallIconSize * nFactor;
  m_nLargeIconSize = kLargeIconSize * nFactor;
  m_smallIcons.clear();
  m_largeIcons.clear();
  m_bImageListsCreated = true;
}

int CSortListCtrl::AddSmallIcon(const QIcon& icon) {
  m_smallIcons.push_back(icon);
  return static_cast<int>(m_smallIcons.size()) - 1;
}

int CSortListCtrl::AddLargeIcon(const QIcon& icon) {
  m_largeIcons.push_back(icon);
  return static_cast<int>(m_largeIcons.size()) - 1;
}

void CSortListCtrl::ApplyImageLists() {
  if (!m_bImageListsCreated) return;
  setIconSize(QSize(m_nSmallIconSize, m_nSmallIconSize));
  // FitColumn adds this to the minimum of column 0, where the icons are drawn.
  m_nExtraWidth = m_nSmallIconSize;
}

void CSortListCtrl::SetContextMenus(QMenu* pItemMenu, QMenu* pEmptyMenu) {
  m_pItemMenu = pItemMenu;
  m_pEmptyMenu = pEmptyMenu;
}

void CSortListCtrl::SetSortOnHeaderTap(bool bSort) { m_bSortOnHeaderTap = bSort; }

void CSortListCtrl::SetAlternateColors(bool bAlternate, const QColor& odd, const QColor& even) {
  m_bAlternateColors = bAlternate;
  m_oddColour = odd;
  m_evenColour = even;
  viewport()->update();
}

void CSortListCtrl::SetAutoSize(bool bAutoSize) { m_bAutoSize = bAutoSize; }

void CSortListCtrl::SetSingleTapActivation(bool bSingleTap) { m_bSingleTapActivation = bSingleTap; }

void CSortListCtrl::SetExtendedStyle(uint32_t dwStyle) {
  // Stored before the loop because SetCheck refuses every row while the check-box bit is off.
  m_dwExtendedStyle = dwStyle;
  setAllColumnsShowFocus((dwStyle & kExFullRowSelect) != 0);
  setSelectionBehavior((dwStyle & kExFullRowSelect) ? QAbstractItemView::SelectRows
                                                     : QAbstractItemView::SelectItems);
  for (int nRow = 0; nRow < GetItemCount(); ++nRow) {
    if (dwStyle & kExCheckBoxes) {
      if (Row(nRow)->data(0, Qt::CheckStateRole).isNull()) SetCheck(nRow, false);
    } else {
      // An empty value removes the box itself, whereas Unchecked would leave one drawn.
      Row(nRow)->setData(0, Qt::CheckStateRole, QVariant());
    }
  }
}

void CSortListCtrl::AutoSizeColumns() {
  for (int c = 0; c < GetColumnCount(); ++c) FitColumn(c);
}

void CSortListCtrl::BeginFill() { m_bFilling = true; }

void CSortListCtrl::EndFill() {
  TakeFilledRows();
  m_bFilling = false;
}

// The rows filled so far enter the list in one step, their texts are
// measured, and each column is fitted once.
void CSortListCtrl::TakeFilledRows() {
  if (m_filledRows.isEmpty()) return;
  // The rows must be in the tree before they are measured, since indexFromItem finds no index for
  // others.
  addTopLevelItems(m_filledRows);
  for (const QTreeWidgetItem* pItem : m_filledRows)
    for (int c = 0; c < GetColumnCount(); ++c) MeasureText(pItem, c);
  m_filledRows.clear();
  if (m_bAutoSize) AutoSizeColumns();
}

void CSortListCtrl::TextChanged(const QTreeWidgetItem* pItem, int nColumn) {
  MeasureText(pItem, nColumn);
  if (m_bAutoSize) FitColumn(nColumn);
}

// Every text is measured once, when it is set (or its row enters the
// list): a fit then needs no walk over the rows.
void CSortListCtrl::MeasureText(const QTreeWidgetItem* pItem, int nColumn) {
  int& nWidest = m_columns[nColumn].nWidestText;
  nWidest = std::max(nWidest, sizeHintForIndex(indexFromItem(pItem, nColumn)).width());
}

// Calls addRow with 0, 1, 2 and so on, and returns how many calls were made. Between batches the
// waiting rows enter the list, pending events run and stop is asked; after a stop the rows added
// so far remain. If the rows never fill a batch, stop is not asked at all.
size_t CSortListCtrl::FillRows(size_t nCount, const std::function<void(size_t)>& addRow,
                               const std::function<bool()>& stop) {
  BeginFill();
  size_t nCalls = 0;
  while (nCalls < nCount) {
    if (m_filledRows.size() >= kFillBatchRows) {
      TakeFilledRows();
      // Events run while m_filledRows is empty, so a sort or tap handled here finds the rows added
      // so far in the tree.
      QCoreApplication::processEvents();
      if (stop()) break;
    }
    addRow(nCalls++);
  }
  EndFill();
  return nCalls;
}

// Fits the column to its heading and the widest text it held since the
// list was emptied, never below its minimum.
void CSortListCtrl::FitColumn(int nColumn) {
  ++m_nFitCount;
  const int nHeading = header()->sectionSizeHint(nColumn);
  // Column 0 with a minimum of 50 and icons of 16 is fitted to at least 66, even if its texts and
  // heading are narrower.
  const int nMinimum = m_columns[nColumn].nMinWidth + (nColumn == 0 ? m_nExtraWidth : 0);
  setColumnWidth(nColumn, std::max({m_columns[nColumn].nWidestText, nHeading, nMinimum}));
}

// The digits after the dot are taken as a count of hundredths, so the text needs exactly two:
// "1.50 KB" is 1024 + 50 * 10 = 1524. A text without K, M or G gives its whole number alone.
uint64_t CSortListCtrl::SizeValue(const QString& text) {
  const std::string s = text.toStdString();
  const uint64_t nInteger = std::strtoull(s.c_str(), nullptr, 10);
  const size_t dot = s.find('.');
  const uint64_t nFraction = dot == std::string::npos ? 0 : std::strtoull(s.c_str() + dot + 1, nullptr, 10);
  if (EndsWithUnit(text, "K")) return nInteger * kKilobyte + nFraction * kKilobyteHundredth;
  if (EndsWithUnit(text, "M")) return nInteger * kMegabyte + nFraction * kMegabyteHundredth;
  if (EndsWithUnit(text, "G")) return nInteger * kGigabyte + nFraction * kGigabyteHundredth;
  return nInteger;
}

// The result is negative when a goes first. Numbers and sizes put the larger value first (5
// against 9 gives 1, so 9 leads), while dates, floats and texts put the smaller first.
int CSortListCtrl::CompareByKind(int nKind, const QString& a, const QString& b) {
  switch (nKind) {
    case kKindNumber:
      return Sign(LeadingInteger(b) - LeadingInteger(a));
    case kKindSize: {
      const uint64_t nA = SizeValue(a), nB = SizeValue(b);
      // Compared rather than subtracted, because an unsigned difference would wrap instead of
      // turning negative.
      return nB > nA ? 1 : nB < nA ? -1 : 0;
    }
    case kKindDateTime: {
      int64_t nA = 0, nB = 0;
      const bool bA = ParseLocalDateTime(a.toStdString(), &nA);
      const bool bB = ParseLocalDateTime(b.toStdString(), &nB);
      // Texts that are no date come before every date.
      if (!bA || !bB) return Sign(int64_t{bA} - int64_t{bB});
      return Sign(nA - nB);
    }
    case kKindFloat: {
      const double dA = std::strtod(a.toStdString().c_str(), nullptr);
      const double dB = std::strtod(b.toStdString().c_str(), nullptr);
      return dA == dB ? 0 : dA > dB ? 1 : -1;
    }
    default:
      return Sign(QString::compare(a, b, Qt::CaseInsensitive));
  }
}

int CSortListCtrl::CompareRows(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const {
  const int nKind = GetColumnKind(m_nSortColumn);
  int nResult = CompareByKind(nKind, a->text(m_nSortColumn), b->text(m_nSortColumn));
  // Equal values fall back to column 0, with case deciding as well; the sign change below reverses
  // this tie-break too when descending.
  if (nResult == 0) nResult = Sign(QString::compare(a->text(0), b->text(0), Qt::CaseSensitive));
  return m_bSortAscending ? nResult : -nResult;
}

void CSortListCtrl::Sort(int nColumn) {
  if (nColumn < 0 || nColumn >= GetColumnCount()) return;
  TakeFilledRows();
  // Must run before m_nSortColumn is updated: sorting the same column again flips the direction,
  // another column starts ascending.
  m_bSortAscending = nColumn == m_nSortColumn ? !m_bSortAscending : true;
  m_nSortColumn = nColumn;

  // The rows leave the list and come back in one step each.
  const QList<QTreeWidgetItem*> selected = selectedItems();
  // Selection and current row are noted before takeChildren, since rows taken out of the tree lose
  // both.
  QTreeWidgetItem* pCurrent = currentItem();
  QList<QTreeWidgetItem*> rows = invisibleRootItem()->takeChildren();
  // Stable, so rows equal in both the sort column and column 0 keep their present order.
  std::stable_sort(rows.begin(), rows.end(),
                   [this](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return CompareRows(a, b) < 0; });
  addTopLevelItems(rows);
  // NoUpdate moves just the current row; the loop after it restores the selection.
  if (pCurrent) setCurrentItem(pCurrent, 0, QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem* pItem : selected) pItem->setSelected(true);
}

void CSortListCtrl::OnHeaderTap(int nColumn) {
  if (m_bSortOnHeaderTap) Sort(nColumn);
}

void CSortListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (m_bAlternateColors) painter->fillRect(option.rect, index.row() % 2 ? m_oddColour : m_evenColour);
  QTreeWidget::drawRow(painter, option, index);
}

void CSortListCtrl::mousePressEvent(QMouseEvent* event) {
  if (m_bSingleTapActivation) {
    clearSelection();
    if (QTreeWidgetItem* pItem = itemAt(event->position().toPoint())) pItem->setSelected(true);
  }
  QTreeWidget::mousePressEvent(event);
}

void CSortListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first, so that Tapped goes out after it has dealt with the release.
  QTreeWidget::mouseReleaseEvent(event);
  emit Tapped(static_cast<uint32_t>(event->button()), event->position().toPoint());
}

// Desktop right-clicks and the menu key reach the same menus.
void CSortListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  // Positions of the viewport's events are in viewport coordinates.
  m_holdPoint = event->pos();
  OnTapAndHold();
}

void CSortListCtrl::OnTapAndHold() {
  // Without an item menu the empty-area menu is not shown either. exec runs its own event loop, so
  // another hold can arrive while the menu is open; m_bMenuShowing turns it away.
  if (!m_pItemMenu || m_bMenuShowing) return;
  const QTreeWidgetItem* pItem = itemAt(m_holdPoint);
  // Action handlers can run inside exec, so the held row, or -1 beside the rows, is set before it.
  m_nHoldItem = pItem ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(pItem)) : -1;
  QMenu* pMenu = pItem ? m_pItemMenu : m_pEmptyMenu;
  if (!pMenu) return;
  m_bMenuShowing = true;
  pMenu->exec(viewport()->mapToGlobal(m_holdPoint));
  m_bMenuShowing = false;
}
