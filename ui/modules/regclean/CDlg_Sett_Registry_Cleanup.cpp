#include "ui/modules/regclean/CDlg_Sett_Registry_Cleanup.h"

#include <QCheckBox>
#include <QPushButton>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "resources/StringIds.h"
#include "ui/controls/UiIcons.h"
#include "ui/frame/PageHelpers.h"

namespace {

constexpr int kHeaderIconSize = 32;

using Page = CDlg_Sett_Registry_Cleanup;

// Each box with its setting.
struct BoxSetting {
  uint32_t nControlID;
  uint32_t nTextID;
  const char* pchKey;
  uint32_t RegistryCleanupSettings::*pValue;
};

const BoxSetting kBoxes[] = {
    {Page::kIdCLSIDs, kStrSettCLSIDs, "RC_CLSIDs", &RegistryCleanupSettings::dwCLSIDs},
    {Page::kIdBadAppInfo, kStrSettBadAppInfo, "RC_BadAppInfo", &RegistryCleanupSettings::dwBadAppInfo},
    {Page::kIdOrphanedSetting, kStrSettOrphanedSetting, "RC_OrphanedSetting",
     &RegistryCleanupSettings::dwOrphanedSetting},
    {Page::kIdInvalidFiles, kStrSettInvalidFiles, "RC_InvalidFiles", &RegistryCleanupSettings::dwInvalidFiles},
    {Page::kIdInvalidMimeTypes, kStrSettInvalidMimeTypes, "RC_InvalidMimeTypes",
     &RegistryCleanupSettings::dwInvalidMimeTypes},
    {Page::kIdEmptyOpenKeys, kStrSettEmptyOpenKeys, "RC_EmptyOpenKeys", &RegistryCleanupSettings::dwEmptyOpenKeys},
    {Page::kIdEmptyKeys, kStrSettEmptyKeys, "RC_EmptyKeys", &RegistryCleanupSettings::dwEmptyKeys},
};

// Runs while the base class is being constructed, so it is a free function that uses no member of
// the page.
std::vector<CCheckBoxPage::Box> Boxes() {
  std::vector<CCheckBoxPage::Box> boxes;
  for (const BoxSetting& box : kBoxes)
    boxes.push_back({box.nControlID, box.nTextID, g_Cfg.registryCleanup.*box.pValue});
  return boxes;
}

}  // namespace

CDlg_Sett_Registry_Cleanup::CDlg_Sett_Registry_Cleanup(QWidget* pParent)
    : CCheckBoxPage(LoadQText(kStrRegCleanTitle), LoadQText(kStrRegCleanSettSubtitle),
                    DrawUiIcon(UiIcon::kRegistryCleanup, Scaled(kHeaderIconSize)), Boxes(), pParent) {}

// Orphaned settings and invalid files depend on the installations box. Empty open keys can be
// chosen only with MIME types ticked and empty keys not ticked. Disabling a box does not clear its
// tick.
void CDlg_Sett_Registry_Cleanup::UpdateControls() {
  const bool bInstallations = IsTicked(kIdBadAppInfo);
  CheckBox(kIdOrphanedSetting)->setEnabled(bInstallations);
  CheckBox(kIdInvalidFiles)->setEnabled(bInstallations);
  CheckBox(kIdEmptyOpenKeys)->setEnabled(IsTicked(kIdInvalidMimeTypes) && !IsTicked(kIdEmptyKeys));
  // Only the four boxes that stand on their own count: a tick left in a disabled box does not
  // enable Next.
  NextButton()->setEnabled(IsTicked(kIdCLSIDs) || bInstallations || IsTicked(kIdInvalidMimeTypes) ||
                           IsTicked(kIdEmptyKeys));
}

void CDlg_Sett_Registry_Cleanup::StoreValues() {
  for (const BoxSetting& box : kBoxes) {
    g_Cfg.registryCleanup.*box.pValue = Value(box.nControlID);
    // The setting holds for this run either way.
    if (!WriteProfileDWORD(box.pchKey, Value(box.nControlID))) LogWarning("  Could not store %s", box.pchKey);
  }
}
