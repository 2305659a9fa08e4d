#pragma once

#include "ui/settings/CSettingsPage.h"

// Settings page "Cluster cache": whether the FAT engine caches clusters,
// and how many.
class CDlg_Sett_Cache : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdEnable = 1145,
    kIdInitSize = 1149,
    kIdInitSizeLabel = 1204,
    kIdClustersLabel = 1205,
  };

  explicit CDlg_Sett_Cache(QWidget* pParent = nullptr);

 protected:
  void UpdateEnabling() override;
};
