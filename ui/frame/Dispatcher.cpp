#include "ui/frame/Dispatcher.h"

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/Sounds.h"
#include "app/StringTable.h"
#include "app/System.h"
#include "resources/StringIds.h"
#include "ui/frame/MessageBoxService.h"
#include "ui/frame/PageHelpers.h"

namespace {

// Rows are found by number, not by position: 9 has none, so row and number stop matching after 8.
const ActionEntry kActions[] = {
    {kActFragmentationCheck, "laDefragmentCheck", "ACT_Fragmentation_Check", true},
    {kActDefragment, "laDefragment", "ACT_Defragment", true},
    {kActSlackAnalysis, "laSlackAnalysis", "ACT_SlackAnalysis", false},
    {kActFormat, "laFormat", "ACT_Format", false},
    {kActFindLargeFiles, "laFindLargeFiles", "ACT_FindLargeFiles", false},
    {kActFindLargeFolders, "laFindLargeFolders", "ACT_FindLargeFolders", false},
    {kActDatabases, "laCEDB", "ACT_CEDB", false},
    {kActDuplicateFiles, "laDuplicateFiles", "ACT_FindDuplicateFiles", false},
    {kActBadLinks, "laBadLinks", "ACT_FindBadLinks", false},
    {kActNotificationQueue, "laNotificationQueue", "ACT_NotifiyQueue", false},
    {kActFileSystemCleanup, "laFileSystemCleanup", "ACT_FileSystemCleanup", false},
    {kActRegistryCleanup, "laRegistryCleanup", "ACT_RegistryCleanup", false},
};

}  // namespace

CDispatcher::CDispatcher(QWidget* pLauncher) : m_pLauncher(pLauncher), m_softReset(&CSystem::__SoftReset) {}

const ActionEntry* CDispatcher::FindAction(uint32_t nActionID) {
  for (const ActionEntry& entry : kActions)
    if (entry.nActionID == nActionID) return &entry;
  return nullptr;
}

// A second driver for the same action replaces the first. The number is not checked against
// kActions, so a driver stored under 9 is not reached: LaunchAction(9) stops at FindAction.
void CDispatcher::SetDriver(uint32_t nActionID, Driver driver) { m_drivers[nActionID] = std::move(driver); }

bool CDispatcher::HasDriver(uint32_t nActionID) const { return m_drivers.count(nActionID) != 0; }

int CDispatcher::LaunchAction(uint32_t nActionID) {
  LogInfo("CKlemmickDlg::LaunchAction(nActionID = 0x%x)...", nActionID);
  CSounds::Play(kSoundLaunch);
  const ActionEntry* entry = FindAction(nActionID);
  if (!entry) {
    LogError("  Unrecognized action, aborting!");
    LogInfo("CKlemmickDlg::LaunchAction()");
    return 0;
  }
  LogNotice("  Action is '%s'...", entry->pchLogName);
  auto driver = m_drivers.find(nActionID);
  if (driver == m_drivers.end()) {
    LogError("  Action '%s' has no pages in this build, aborting!", entry->pchLogName);
    LogInfo("CKlemmickDlg::LaunchAction()");
    return 0;
  }
  LogInfo("CKlemmickDlg::%s()...", entry->pchDriverName);
  // The driver's result is dropped, so LaunchAction returns 1 even when the user cancelled the
  // chain.
  driver->second(m_pLauncher);
  if (entry->bFATChain) OfferSoftReset();
  LogInfo("CKlemmickDlg::%s()", entry->pchDriverName);
  LogInfo("CKlemmickDlg::LaunchAction()");
  return 1;
}

// A chain that moved clusters leaves the system's FAT driver with stale
// caches; the flag stays set after No so the next such chain asks again.
void CDispatcher::OfferSoftReset() {
  if (!g_Cfg.dwSoftResetRecommended) return;
  const std::string product = LoadStringText(kStrProductName);
  const int nAnswer = CMessageBoxService::Show(kBoxYesNoWarning, FormatPageText(kStrSoftResetText, product),
                                               LoadQText(kStrSoftResetTitle), LoadQText(kStrSoftResetHeader), 0,
                                               m_pLauncher);
  if (nAnswer != kBoxResultYes) return;
  // Cleared before the call, because code after a reset may not get to run.
  g_Cfg.dwSoftResetRecommended = 0;
  m_softReset();
}
