#pragma once

#include "ui/settings/CSettingsPage.h"

// Settings page "FAT map": the cell size and refresh interval of the
// cluster map.
class CDlg_Sett_FAT_Bitmap : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdCellSize = 1157,
    kIdRefreshTime = 1158,
    kIdCellSizeLabel = 1206,
    kIdRefreshTimeLabel = 1207,
  };

  explicit CDlg_Sett_FAT_Bitmap(QWidget* pParent = nullptr);

  // The entries that show a stored cell size and refresh interval.
  static int CellSizeEntry(const std::vector<ListEntry>& entries, int32_t nCellSize);
  static int RefreshTimeEntry(const std::vector<ListEntry>& entries, int32_t nRefreshTime);
};
