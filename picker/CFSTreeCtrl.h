#pragma once

#include <QTreeWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "picker/FSTreeItem.h"
#include "picker/treelet_export.h"
#include "storage/IEnumFS.h"

class IParentNotify;

// The drop-down tree of a folder picker: the device at the root, folders
// read when they are opened and forgotten when they are closed. A selected
// item is reported to the box (IParentNotify) while reports are on.
class TREELET_EXPORT CFSTreeCtrl : public QTreeWidget, public IEnumFS {
  Q_OBJECT

 public:
  // pInitParams points at the box's FSInitParam flags, which outlive the tree.
  CFSTreeCtrl(IParentNotify* pNotify, const uint32_t* pInitParams, QWidget* pParent);
  ~CFSTreeCtrl() override;

  // Inserts the device as the root, lists the root folder and selects it.
  void FillRoot();
  void SetReportSelections(bool bReport) { m_bReportSelections = bReport; }
  // Opens the folders along path and selects the last one; false, with
  // nothing newly selected, when a folder on the way is missing.
  [[nodiscard]] bool SelectPath(std::string_view path);

  [[nodiscard]] bool EnumItemFS(const platform::FindData& data, const std::string& folder) override;

  QTreeWidgetItem* GetRootItem() const { return m_pRootItem; }
  QTreeWidgetItem* GetCurrentItem() const { return m_pCurrentItem; }
  // The record of an item; nullptr for a placeholder.
  FSTreeItem* GetItemData(const QTreeWidgetItem* pItem) const;

  // Whether an entry with these attributes is listed under the flags.
  static bool PassesFilter(uint32_t dwAttributes, uint32_t dwFlags);
  // The order of two items under one folder: folders first, then by text.
  static bool SortsBefore(const FSTreeItem& a, const FSTreeItem& b, uint32_t dwFlags);
  // The device's name, shown at the root.
  static std::string GetDeviceName();

 private:
  uint32_t Flags() const { return *m_pInitParams; }
  void ListFolder();
  void FillItem(QTreeWidgetItem* pItem);
  bool HasListedEntries(const std::string& folder) const;
  void SortChildren(QTreeWidgetItem* pItem);
  QTreeWidgetItem* InsertItem(QTreeWidgetItem* pParent, std::unique_ptr<FSTreeItem> record);
  void AddPlaceholder(QTreeWidgetItem* pItem);
  void DeleteChildren(QTreeWidgetItem* pItem);
  void ForgetRecords(const QTreeWidgetItem* pItem);
  QIcon ItemIcon(const FSTreeItem& record) const;
  QTreeWidgetItem* FindChildFolder(const QTreeWidgetItem* pItem, std::string_view name) const;

  void OnItemExpanded(QTreeWidgetItem* pItem);
  void OnItemCollapsed(QTreeWidgetItem* pItem);
  void OnCurrentItemChanged(QTreeWidgetItem* pCurrent);

  IParentNotify* m_pNotify;
  const uint32_t* m_pInitParams;
  bool m_bReportSelections = false;
  QTreeWidgetItem* m_pRootItem = nullptr;
  QTreeWidgetItem* m_pCurrentItem = nullptr;
  std::vector<std::unique_ptr<FSTreeItem>> m_items;
};
