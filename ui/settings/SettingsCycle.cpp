#include "ui/settings/SettingsCycle.h"

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/Sounds.h"
#include "boot/BootSequence.h"
#include "ui/controls/FontCache.h"
#include "ui/settings/CDlg_Sett_Container.h"

namespace {

// Reading the settings back must not forget that a defragmentation of
// this run still recommends a soft reset: that flag is no setting.
void RevertSettings() {
  const uint32_t dwSoftResetRecommended = g_Cfg.dwSoftResetRecommended;
  g_Cfg.LoadSettings();
  g_Cfg.dwSoftResetRecommended = dwSoftResetRecommended;
}

}  // namespace

uint32_t RunSettingsCycle(QWidget* pParent) {
  g_Cfg.dwChangeMask = 0;
  CDlg_Sett_Container sheet(pParent);
  if (sheet.exec() != CDlg_Sett_Container::kResultOK) {
    RevertSettings();
    return 0;
  }
  const uint32_t dwMask = g_Cfg.dwChangeMask;
  if (dwMask == 0) return 0;
  if (dwMask & kChangeDebug) ReopenAppLog();
  if (dwMask & (kChangeFATCache | kChangeClusterCache)) ApplyFATSettings();
  CSounds::Build();
  if (dwMask & kChangeClearType) ClearFontCache();
  g_Cfg.SaveSettings();
  return dwMask;
}
