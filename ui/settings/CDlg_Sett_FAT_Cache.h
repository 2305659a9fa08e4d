#pragma once

#include "ui/settings/CSettingsPage.h"

// Settings page "FAT cache": whether and how the FAT engine caches the
// sectors of a volume's FAT.
class CDlg_Sett_FAT_Cache : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdEnable = 1145,
    kIdEntireFAT = 1146,
    kIdReadOnDemand = 1147,
    kIdWriteBack = 1148,
    kIdInitSize = 1149,
    kIdInitSizeLabel = 1204,
    kIdSectorsLabel = 1205,
  };

  explicit CDlg_Sett_FAT_Cache(QWidget* pParent = nullptr);

 protected:
  void UpdateEnabling() override;
};
