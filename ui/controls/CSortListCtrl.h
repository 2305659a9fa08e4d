#pragma once

#include <QColor>
#include <QIcon>
#include <QTreeWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

// The report-style list of every page: columns that sort by kind (text,
// number, size text, date, floating point), alternate row colours, check
// boxes, columns that grow to fit, and context menus on tap-and-hold.
class CSortListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  enum ColumnKind { kKindText = 0, kKindNumber = 1, kKindSize = 2, kKindDateTime = 3, kKindFloat = 4 };
  // Extended styles of SetExtendedStyle.
  static constexpr uint32_t kExCheckBoxes = 0x04;
  static constexpr uint32_t kExFullRowSelect = 0x20;
  static constexpr int kFitHeading = -1;

  explicit CSortListCtrl(QWidget* pParent = nullptr);

  // The setters of columns and rows return false, and change nothing, only
  // for a column or row outside the list or a kind outside ColumnKind: a
  // fault of the caller, not of the moment, as the pages pass the rows and
  // columns the list just gave them.

  // nPos -1 appends; nWidth kFitHeading fits the heading. Returns the index.
  int InsertColumn(int nPos, const QString& heading, Qt::Alignment format = Qt::AlignLeft,
                   int nWidth = kFitHeading);
  bool DeleteColumn(int nColumn);
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  bool SetColumnKind(int nColumn, int nKind);
  int GetColumnKind(int nColumn) const;

  // nRow -1 appends. Returns the row's index, or -1.
  int InsertItem(int nRow, const QString& text, int nImage = -1);
  int AddItem(int nRow, const QString& text, int nImage = -1);
  bool SetItemText(int nRow, int nColumn, const QString& text);
  QString GetItemText(int nRow, int nColumn) const;
  bool DeleteItem(int nRow);
  void DeleteAllItems();
  int GetItemCount() const { return topLevelItemCount() + static_cast<int>(m_filledRows.size()); }
  uintptr_t GetItemData(int nRow) const;
  bool SetItemData(int nRow, uintptr_t dwData);

  int GetSelectedItems(int nMaximum, std::vector<int>* pRows) const;
  int GetFirstSelected() const;
  bool SetCheck(int nRow, bool bChecked);
  bool GetCheck(int nRow) const;
  void CheckAll();
  void UncheckAll();
  void InvertChecks();
  int CountChecked() const;

  void CreateImageLists(bool bHighResolution);
  int AddSmallIcon(const QIcon& icon);
  int AddLargeIcon(const QIcon& icon);
  int GetLargeIconSize() const { return m_nLargeIconSize; }
  void ApplyImageLists();

  // Menus stay the caller's; their actions carry the commands.
  void SetContextMenus(QMenu* pItemMenu, QMenu* pEmptyMenu);
  void SetSortOnHeaderTap(bool bSort);
  void SetAlternateColors(bool bAlternate, const QColor& odd = QColor(255, 255, 255),
                          const QColor& even = QColor(223, 243, 255));
  void SetAutoSize(bool bAutoSize);
  void SetSingleTapActivation(bool bSingleTap);
  void SetExtendedStyle(uint32_t dwStyle);
  // Fits every column to its heading and the widest text it held.
  void AutoSizeColumns();

  // Rows added in one go. Between BeginFill and EndFill a text does not fit
  // its column at once: the rows are taken into the list and their columns
  // fitted once per batch of kFillBatchRows rows, and at EndFill.
  static constexpr int kFillBatchRows = 256;
  void BeginFill();
  void EndFill();
  // Adds rows by calling addRow(i) for i from 0 to nCount - 1 (a call may
  // add no row) inside BeginFill and EndFill, and handles pending events
  // after each batch, so that the window stays alive and stop() is asked:
  // true ends the fill. Returns how many calls were made.
  size_t FillRows(size_t nCount, const std::function<void(size_t)>& addRow, const std::function<bool()>& stop);
  // How many times a column was fitted to its texts.
  int FitCount() const { return m_nFitCount; }

  // A new column sorts with the direction flag set, the same column again
  // toggles it.
  void Sort(int nColumn);
  int GetSortColumn() const { return m_nSortColumn; }
  // The row of the last recognised tap-and-hold (-1 over empty space).
  int GetHoldItem() const { return m_nHoldItem; }

  // The order of two texts for a kind: negative when a comes first in the
  // direction flag's order (larger numbers and sizes first).
  static int CompareByKind(int nKind, const QString& a, const QString& b);
  // The byte count that a size text stands for ("1.50 KB" is 1524).
  static uint64_t SizeValue(const QString& text);

 signals:
  // The stylus was lifted: its buttons and position.
  void Tapped(uint32_t dwFlags, QPoint point);

 protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Column {
    int nMinWidth;
    int nKind;
    int nWidestText = 0;  // of the texts it held, with their icons and boxes
  };

  QTreeWidgetItem* Row(int nRow) const;
  void TakeFilledRows();
  void TextChanged(const QTreeWidgetItem* pItem, int nColumn);
  void MeasureText(const QTreeWidgetItem* pItem, int nColumn);
  int CompareRows(const QTreeWidgetItem* a, const QTreeWidgetItem* b) const;
  void FitColumn(int nColumn);
  void OnTapAndHold();
  void OnHeaderTap(int nColumn);

  std::vector<Column> m_columns;
  // During a fill, rows not yet in the list (they follow its rows).
  bool m_bFilling = false;
  QList<QTreeWidgetItem*> m_filledRows;
  int m_nFitCount = 0;
  int m_nSortColumn = -1;
  bool m_bSortAscending = true;
  int m_nExtraWidth = 0;
  bool m_bAutoSize = true;
  bool m_bSortOnHeaderTap = false;
  std::vector<QIcon> m_smallIcons;
  std::vector<QIcon> m_largeIcons;
  bool m_bImageListsCreated = false;
  int m_nSmallIconSize = 16;
  int m_nLargeIconSize = 32;
  bool m_bAlternateColors = false;
  QColor m_oddColour{255, 255, 255};
  QColor m_evenColour{223, 243, 255};
  int m_nHoldItem = -1;
  bool m_bMenuShowing = false;
  QMenu* m_pItemMenu = nullptr;
  QMenu* m_pEmptyMenu = nullptr;
  bool m_bSingleTapActivation = false;
  uint32_t m_dwExtendedStyle = 0;

  QPoint m_holdPoint;
};
