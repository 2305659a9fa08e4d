#pragma once

#include <cstdint>

#include "ui/frame/CCheckBoxPage.h"

// The first page of the registry cleanup: which checks the scan runs.
// Next stores the seven flags in the settings and writes them.
class CDlg_Sett_Registry_Cleanup : public CCheckBoxPage {
  Q_OBJECT

 public:
  enum BoxId : uint32_t {
    kIdCLSIDs = 1101,
    kIdBadAppInfo = 1102,
    kIdOrphanedSetting = 1103,
    kIdInvalidFiles = 1104,
    kIdInvalidMimeTypes = 1105,
    kIdEmptyOpenKeys = 1106,
    kIdEmptyKeys = 1107,
  };

  explicit CDlg_Sett_Registry_Cleanup(QWidget* pParent = nullptr);

 protected:
  void UpdateControls() override;
  void StoreValues() override;
};
