#pragma once

#include "ui/settings/CSettingsPage.h"

// Settings page "Defragment": the defragmenter's policy, what it moves
// and from which fragmentation on.
class CDlg_Sett_Defrag : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t {
    kIdDefragmentFiles = 1137,
    kIdDefragmentFolders = 1138,
    kIdTrigger = 1139,
    kIdPolicy = 1142,
    kIdFileGrowth = 1146,
    kIdPolicyLabel = 1201,
    kIdFileGrowthLabel = 1202,
    kIdTriggerLabel = 1203,
  };
  // Values of the policy list.
  enum Policy : int32_t { kPolicyDefault = 0, kPolicyServer = 1 };

  explicit CDlg_Sett_Defrag(QWidget* pParent = nullptr);

 protected:
  void UpdateEnabling() override;
};
