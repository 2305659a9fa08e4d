/*
 * Builds a settings page that ties a folder picker and nine check boxes to g_AppLogSettings. The
 * boxes are given the addresses of their fields, but the picker has no such binding, so the page
 * moves its path itself: FillOwnControls puts the stored folder into it and OnPickerCommand takes
 * a new one back. The ids, texts and fields of the log levels run in parallel, and the
 * constructor's loop depends on that.
 */
#include "ui/settings/CDlg_Sett_Debug.h"

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "picker/CFSComboBox.h"
#include "picker/FSInitParams.h"
#include "resources/StringIds.h"

namespace {

using Page = CDlg_Sett_Debug;

// These six ids, 1093 to 1098, fill the run between kIdLogEmerg (1092) and kIdLogDebug (1099); the
// loop in the constructor counts through it without gaps.
constexpr uint32_t kIdLogAlert = Page::kIdLogEmerg + 1;
constexpr uint32_t kIdLogCrit = Page::kIdLogEmerg + 2;
constexpr uint32_t kIdLogErr = Page::kIdLogEmerg + 3;
constexpr uint32_t kIdLogWarn = Page::kIdLogEmerg + 4;
constexpr uint32_t kIdLogNotice = Page::kIdLogEmerg + 5;
constexpr uint32_t kIdLogInfo = Page::kIdLogEmerg + 6;

// The folder label stands above the picker here, and beside it in the other two tables. The level
// boxes form two columns, 2 to 79 and 81 to 158.
constexpr PlacementRecord kPortrait[] = {
    {Page::kIdFolderLabel, 2, 22, 156, 8, 0, 0, kFont8},
    {Page::kIdFolder, 2, 31, 156, 12, 0, 0, kFont8},
    {Page::kIdLogEmerg, 2, 47, 77, 10, 0, 0, kFont8},
    {kIdLogAlert, 81, 47, 77, 10, 0, 0, kFont8},
    {kIdLogCrit, 2, 58, 77, 10, 0, 0, kFont8},
    {kIdLogErr, 81, 58, 77, 10, 0, 0, kFont8},
    {kIdLogWarn, 2, 69, 77, 10, 0, 0, kFont8},
    {kIdLogNotice, 81, 69, 77, 10, 0, 0, kFont8},
    {kIdLogInfo, 2, 80, 77, 10, 0, 0, kFont8},
    {Page::kIdLogDebug, 81, 80, 77, 10, 0, 0, kFont8},
    {Page::kIdTruncateLog, 2, 94, 156, 10, 0, 0, kFont8},
};
constexpr PlacementRecord kLandscape[] = {
    {Page::kIdFolderLabel, 2, 23, 50, 8, 0, 0, kFont8},
    {Page::kIdFolder, 54, 21, 157, 12, 0, 0, kFont8},
    {Page::kIdLogEmerg, 2, 35, 104, 10, 0, 0, kFont8},
    {kIdLogAlert, 108, 35, 103, 10, 0, 0, kFont8},
    {kIdLogCrit, 2, 45, 104, 10, 0, 0, kFont8},
    {kIdLogErr, 108, 45, 103, 10, 0, 0, kFont8},
    {kIdLogWarn, 2, 55, 104, 10, 0, 0, kFont8},
    {kIdLogNotice, 108, 55, 103, 10, 0, 0, kFont8},
    {kIdLogInfo, 2, 65, 104, 10, 0, 0, kFont8},
    {Page::kIdLogDebug, 108, 65, 103, 10, 0, 0, kFont8},
    {Page::kIdTruncateLog, 2, 75, 209, 10, 0, 0, kFont8},
};
// Has the row heights of kLandscape with the narrower columns of kPortrait; the picker shrinks to
// 104, so it ends at 54 + 104 = 158.
constexpr PlacementRecord kSquare[] = {
    {Page::kIdFolderLabel, 2, 23, 50, 8, 0, 0, kFont8},
    {Page::kIdFolder, 54, 21, 104, 12, 0, 0, kFont8},
    {Page::kIdLogEmerg, 2, 35, 77, 10, 0, 0, kFont8},
    {kIdLogAlert, 81, 35, 77, 10, 0, 0, kFont8},
    {kIdLogCrit, 2, 45, 77, 10, 0, 0, kFont8},
    {kIdLogErr, 81, 45, 77, 10, 0, 0, kFont8},
    {kIdLogWarn, 2, 55, 77, 10, 0, 0, kFont8},
    {kIdLogNotice, 81, 55, 77, 10, 0, 0, kFont8},
    {kIdLogInfo, 2, 65, 77, 10, 0, 0, kFont8},
    {Page::kIdLogDebug, 81, 65, 77, 10, 0, 0, kFont8},
    {Page::kIdTruncateLog, 2, 75, 156, 10, 0, 0, kFont8},
};
constexpr auto kPortraitTable = SettingsTable(kPortrait, kScreenPortrait);
constexpr auto kLandscapeTable = SettingsTable(kLandscape, kScreenLandscape);
constexpr auto kSquareTable = SettingsTable(kSquare, kScreenSquare);

}  // namespace

CDlg_Sett_Debug::CDlg_Sett_Debug(QWidget* pParent)
    : CSettingsPage(kStrSettDebugTitle, kStrSettDebugSubtitle, UiIcon::kTool, kChangeDebug, pParent) {
  AppLogSettings& log = g_AppLogSettings;
  AddLabel(kIdFolderLabel, kStrSettLogFolder);
  m_pFolder = new CFSComboBox(this);
  m_pFolder->SetDlgCtrlID(kIdFolder);
  m_pFolder->SetInitParams(IsHighResolution() ? kFSPageInitParamsHighRes : kFSPageInitParams);
  // Without a cached font the picker keeps the one it has.
  if (const QFont* font = GetCachedFont(kFont8)) m_pFolder->SetFont(*font, false);
  BindControl(kIdFolder, m_pFolder);
  connect(m_pFolder, &CFSComboBox::Command, this, &CDlg_Sett_Debug::OnPickerCommand);

  // Entry i belongs to the id kIdLogEmerg + i and the text kStrSettLogEmergencies + i, so swapping
  // two entries would tie boxes to the wrong levels. The loop runs from 0 to 1099 - 1092 = 7,
  // exactly these eight entries; a longer id run needs more entries here.
  uint32_t* levels[] = {&log.dwLogEmerg, &log.dwLogAlert, &log.dwLogCrit,   &log.dwLogErr,
                        &log.dwLogWarn,  &log.dwLogNotice, &log.dwLogInfo, &log.dwLogDebug};
  // The boxes and their texts follow in level order.
  for (uint32_t i = 0; i <= kIdLogDebug - kIdLogEmerg; ++i)
    AddCheckBox(kIdLogEmerg + i, kStrSettLogEmergencies + i, levels[i]);
  AddCheckBox(kIdTruncateLog, kStrSettTruncateLog, &log.dwTruncateLog);
  RegisterTables(kPortraitTable.data(), kLandscapeTable.data(), kSquareTable.data());
}

void CDlg_Sett_Debug::FillOwnControls() {
  m_pFolder->SetPath(QString::fromStdString(g_AppLogSettings.strFolder), false);
}

// The picker tells its parent that a folder was chosen; its text is the path.
void CDlg_Sett_Debug::OnPickerCommand(uint32_t nID, uint32_t nCode) {
  // Other ids and notifications are ignored, so they neither change the folder nor count as a
  // change.
  if (nID != kIdFolder || nCode != CFSComboBox::kCbnEditChange) return;
  g_AppLogSettings.strFolder = m_pFolder->currentText().toStdString();
  NoteChange();
}
