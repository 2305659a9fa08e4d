#pragma once

#include "ui/settings/CSettingsPage.h"

// Settings page "Defragment 2": how the defragmenter flushes and how it
// searches for free cluster runs.
class CDlg_Sett_Defrag2 : public CSettingsPage {
  Q_OBJECT

 public:
  enum ControlId : uint32_t { kIdForceFlush = 1142, kIdPreciseSearches = 1143, kIdReverseSearches = 1144 };

  explicit CDlg_Sett_Defrag2(QWidget* pParent = nullptr);

 protected:
  void UpdateEnabling() override;
};
