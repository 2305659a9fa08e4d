/*
 * Drives the settings sheet as a user would and checks where each edit ends up: in the global
 * settings, in the registry, and in the parts of the program that use them. RunCycle queues a
 * SheetScript, then runs the modal settings cycle; the script makes its edits from inside the
 * sheet's event loop and taps OK or Cancel. InMemory and Stored then read the two copies of a
 * setting, so a test can tell an edit that was merely made from one that was saved. Other tests
 * build a sheet directly to look at its lists, enabling rules and layout.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/Sounds.h"
#include "boot/BootSequence.h"
#include "fat/FATHelper.h"
#include "picker/CFSComboBox.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "tests/app/TestLog.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "ui/controls/CHeaderBarCtrl.h"
#include "ui/controls/ControlScale.h"
#include "ui/controls/FontCache.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/settings/CDlg_Sett_Container.h"
#include "ui/settings/CDlg_Sett_Debug.h"
#include "ui/settings/CSettingsPage.h"
#include "ui/settings/SettingsCycle.h"

namespace {

using Sheet = CDlg_Sett_Container;
using Edit = std::function<void(Sheet&)>;

// Stands for both a value missing from the registry and a key the program does not know. No value
// expected in the tables below equals it, so a missing setting cannot pass for a correct one.
constexpr uint32_t kNotStored = 0xFFFFFFFF;

// The sheet the cycle runs modally.
Sheet* OpenSheet() {
  // The sheet belongs to the running cycle and is not handed out, so it is searched for among the
  // top-level windows. The result is null if no sheet is visible.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* sheet = qobject_cast<Sheet*>(widget); sheet && sheet->isVisible()) return sheet;
  return nullptr;
}

// A control of a page, brought to the top as a user would before a tap.
QWidget* Control(Sheet& sheet, int nPage, uint32_t nID) {
  // Control numbers are unique only within a page: 1149 is a check box on the Debug page and a
  // size list on both cache pages. The page is also left on top, which decides whose OK or Cancel
  // a script taps afterwards.
  sheet.SetActivePage(nPage);
  return sheet.GetPage(nPage)->Control(nID);
}

// Gives null when the control is not a check box, so a wrong page or number shows up at the first
// use of the result.
QCheckBox* Box(Sheet& sheet, int nPage, uint32_t nID) {
  return qobject_cast<QCheckBox*>(Control(sheet, nPage, nID));
}

QComboBox* List(Sheet& sheet, int nPage, uint32_t nID) {
  return qobject_cast<QComboBox*>(Control(sheet, nPage, nID));
}

void Choose(QComboBox* list, const QString& entry) {
  const int nIndex = list->findText(entry);
  // A failed assertion leaves just this helper, not the calling test, which goes on with the list
  // unchanged. Choosing the entry that is already current makes no change signal, so callers pick
  // one that differs.
  ASSERT_GE(nIndex, 0) << entry.toStdString();
  list->setCurrentIndex(nIndex);
}

// Chooses a folder in the Debug page's picker; the picker tells the page
// once the tap is over.
void ChooseLogFolder(Sheet& sheet, const QString& folder) {
  sheet.SetActivePage(Sheet::kPageDebug);
  static_cast<CDlg_Sett_Debug*>(sheet.GetPage(Sheet::kPageDebug))->FolderPicker()->FolderSelected(folder);
  // Without this the edit would still be waiting in the queue when the script taps OK or Cancel.
  QCoreApplication::processEvents();
}

// The user's part of one run of the sheet: make the edits on the pages,
// then tap OK or Cancel on the page on top.
class SheetScript {
 public:
  SheetScript(Edit edit, bool bOK) {
    // The timer is started before the sheet exists and fires once the modal loop runs. Without it
    // nothing could act on the sheet, because the call that opens it does not return until it
    // closes. The lambda holds this, so the script has to outlive the cycle.
    QTimer::singleShot(0, [this, edit = std::move(edit), bOK] {
      Sheet* sheet = OpenSheet();
      ASSERT_NE(sheet, nullptr);
      edit(*sheet);
      // Read after the edits, since they may have changed the page on top. A failed assertion
      // inside the edit returns from the edit alone, so the button is still tapped and the modal
      // loop ends.
      CSettingsPage* page = sheet->GetPage(sheet->GetActiveIndex());
      qobject_cast<QPushButton*>(page->Control(bOK ? kIdSettOK : kIdSettCancel))->click();
      m_bRan = true;
    });
  }
  // Catches a cycle that returned without the queued edits having run, which would otherwise let
  // tests that expect no change pass for the wrong reason.
  ~SheetScript() { EXPECT_TRUE(m_bRan) << "the sheet never opened"; }

 private:
  bool m_bRan = false;
};

uint32_t RunCycle(Edit edit, bool bOK) {
  // The script must be made before the cycle starts and stay alive until it returns; its
  // destructor then checks that it ran. The result is the mask of confirmed changes, 0 after
  // Cancel.
  SheetScript script(std::move(edit), bOK);
  return RunSettingsCycle(nullptr);
}

// A setting as the program holds it now.
uint32_t InMemory(const char* key) {
  const SettingDef* def = g_Cfg.FindSetting(key);
  if (!def) return kNotStored;
  // Settings are stored in two widths. Reading a byte setting as 32 bits would take in the bytes
  // next to it.
  if (def->kind == SettingDef::kByte) return *static_cast<const uint8_t*>(def->pValue);
  return *static_cast<const uint32_t*>(def->pValue);
}

// A setting as the registry holds it.
uint32_t Stored(const char* key) {
  uint32_t value = 0;
  // A failed read and an absent value give the same result.
  return ReadProfileDWORD(&value, key, kNotStored) ? value : kNotStored;
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgram(); }
  void TearDown() override {
    ResetProgram();
    ClearFontCache();
  }
  // Puts the global state back to the defaults. The FAT engine and the sound table are derived
  // from the settings, so they are refreshed after the settings have been replaced, not before.
  static void ResetProgram() {
    ClassifyDeviceScreen();
    ClearFontCache();
    g_Cfg = CCfg();
    g_AppLogSettings = AppLogSettings();
    ApplyFATSettings();
    CSounds::Build();
  }

  UiTestDevice m_device;
};

// One control of one page, the setting it edits and what a tap (check
// boxes) or a choice (lists) leaves in it, starting from the defaults.
// Controls that start disabled are first enabled as the page's rules ask.
struct FieldCase {
  int nPage;
  uint32_t nControl;
  // Otherwise the text of the list entry to choose.
  const char* pchEntry;  // nullptr: the check box is tapped
  const char* pchKey;
  uint32_t dwValue;
  // The mask is compared for equality, so this has to be the one group the edit may mark.
  uint32_t dwChangeBit;
  // Runs before the control is looked up. It may only touch settings of the same group as the
  // field, or the mask would hold a second bit.
  void (*enable)(Sheet&) = nullptr;
};

// The file growth list is enabled only under this policy. The choice marks the defragment group,
// the same as the growth setting itself.
void ServerPolicy(Sheet& sheet) { Choose(List(sheet, Sheet::kPageDefrag, 1142), "Server (leave growth space)"); }
// The tap clears the box and so sets FAT_Cache_Is_Dynamic to 1, which enables the size list.
void PartialFATCache(Sheet& sheet) { Box(sheet, Sheet::kPageFATCache, 1146)->click(); }
void FlatButtons(Sheet& sheet) { Box(sheet, Sheet::kPageButtons, 1153)->click(); }

// A value of 0 or 1 in a check box row is the opposite of the default, since one tap is made from
// there. Rows with an entry pair the shown text with the number behind it: "Larger" is stored as 5
// and "Slower" as 1000.
const FieldCase kFields[] = {
    {Sheet::kPageShell, 1158, nullptr, "DblClickActivation", 1, kChangeActivation},
    {Sheet::kPageShell, 1159, nullptr, "UseClearType", 1, kChangeClearType},
    {Sheet::kPageDebug, 1092, nullptr, "AppLog_LogEmerg", 1, kChangeDebug},
    {Sheet::kPageDebug, 1093, nullptr, "AppLog_LogAlert", 1, kChangeDebug},
    {Sheet::kPageDebug, 1094, nullptr, "AppLog_LogCrit", 1, kChangeDebug},
    {Sheet::kPageDebug, 1095, nullptr, "AppLog_LogErr", 1, kChangeDebug},
    {Sheet::kPageDebug, 1096, nullptr, "AppLog_LogWarn", 1, kChangeDebug},
    {Sheet::kPageDebug, 1097, nullptr, "AppLog_LogNotice", 1, kChangeDebug},
    {Sheet::kPageDebug, 1098, nullptr, "AppLog_LogInfo", 1, kChangeDebug},
    {Sheet::kPageDebug, 1099, nullptr, "AppLog_LogDebug", 1, kChangeDebug},
    {Sheet::kPageDebug, 1149, nullptr, "AppLog_TruncateLog", 1, kChangeDebug},
    {Sheet::kPageDefrag, 1142, "Server (leave growth space)", "Defrag_Policy", 1, kChangeDefrag},
    {Sheet::kPageDefrag, 1146, "250%", "Defrag_FileGrowth", 250, kChangeDefrag, ServerPolicy},
    {Sheet::kPageDefrag, 1137, nullptr, "Defrag_DefragmentFiles", 0, kChangeDefrag},
    {Sheet::kPageDefrag, 1138, nullptr, "Defrag_DefragmentFolders", 0, kChangeDefrag},
    {Sheet::kPageDefrag, 1139, "35%", "Defrag_FragmentationTrigger", 35, kChangeDefrag},
    {Sheet::kPageDefrag2, 1142, nullptr, "Defrag_ForceFlush_WB_FAT_Cache", 0, kChangeDefrag},
    {Sheet::kPageDefrag2, 1143, nullptr, "Defrag_PreciseFreeClusterChainSearches", 1, kChangeDefrag},
    {Sheet::kPageDefrag2, 1144, nullptr, "Defrag_ReverseSearches", 1, kChangeDefrag},
    {Sheet::kPageFATCache, 1145, nullptr, "FAT_Cache_Enable", 0, kChangeFATCache},
    {Sheet::kPageFATCache, 1146, nullptr, "FAT_Cache_Is_Dynamic", 1, kChangeFATCache},
    {Sheet::kPageFATCache, 1147, nullptr, "FAT_Cache_Is_Read_On_Demand", 1, kChangeFATCache},
    {Sheet::kPageFATCache, 1148, nullptr, "FAT_Cache_Is_Write_Back", 0, kChangeFATCache},
    {Sheet::kPageFATCache, 1149, "65536", "FAT_Cache_Init_Size", 65536, kChangeFATCache, PartialFATCache},
    {Sheet::kPageCache, 1145, nullptr, "Cluster_Cache_Enable", 0, kChangeClusterCache},
    {Sheet::kPageCache, 1149, "4", "Cluster_Cache_Init_Size", 4, kChangeClusterCache},
    {Sheet::kPageSounds, 1145, nullptr, "Enable_Sounds", 0, kChangeSounds},
    {Sheet::kPageButtons, 1153, nullptr, "Btn_Is_Flat", 1, kChangeButtons},
    {Sheet::kPageButtons, 1154, nullptr, "Btn_Draw_Flat_Border", 0, kChangeButtons, FlatButtons},
    {Sheet::kPageButtons, 1155, nullptr, "Btn_Draw_Flat_Focus", 1, kChangeButtons, FlatButtons},
    {Sheet::kPageButtons, 1156, nullptr, "Btn_Has_Icons", 0, kChangeButtons},
    {Sheet::kPageProgress, 1150, nullptr, "PrgCtrl_Is_Gradient", 0, kChangeProgress},
    {Sheet::kPageProgress, 1151, nullptr, "PrgCtrl_Show_Status", 0, kChangeProgress},
    {Sheet::kPageProgress, 1152, nullptr, "PrgCtrl_Show_Total_Time", 1, kChangeProgress},
    {Sheet::kPageFATMap, 1157, "Larger", "FATBmp_CellSize", 5, kChangeFATMap},
    {Sheet::kPageFATMap, 1158, "Slower", "FATBmp_RefreshTime", 1000, kChangeFATMap},
};

// Every control writes its setting at once, marks its group only, is saved
// by OK and shows the saved value when the sheet opens again.
TEST_F(SettingsTest, EveryControlWritesItsSettingAndOKSavesIt) {
  for (const FieldCase& field : kFields) {
    SCOPED_TRACE(field.pchKey);
    // Each case starts from the defaults again; otherwise the edits of the case before would still
    // be in the settings and a tap could turn a box the wrong way.
    ResetProgram();
    const uint32_t dwMask = RunCycle(
        [&](Sheet& sheet) {
          if (field.enable) field.enable(sheet);
          QWidget* control = Control(sheet, field.nPage, field.nControl);
          ASSERT_TRUE(control->isEnabled());
          if (field.pchEntry) Choose(qobject_cast<QComboBox*>(control), field.pchEntry);
          else qobject_cast<QCheckBox*>(control)->click();
          // Checked while the sheet is still open, so the value cannot have come from the save
          // that OK makes.
          EXPECT_EQ(InMemory(field.pchKey), field.dwValue);
          EXPECT_EQ(g_Cfg.dwChangeMask, field.dwChangeBit);
        },
        true);
    EXPECT_EQ(dwMask, field.dwChangeBit);
    EXPECT_EQ(Stored(field.pchKey), field.dwValue);

    // Cleared so that the last check of the loop sees only marks made by opening the new sheet.
    g_Cfg.dwChangeMask = 0;
    Sheet sheet;
    sheet.SetActivePage(field.nPage);
    sheet.show();
    if (field.pchEntry) {
      EXPECT_EQ(List(sheet, field.nPage, field.nControl)->currentText().toStdString(), field.pchEntry);
    } else {
      // This box shows the reverse of its setting. After the tap FAT_Cache_Is_Dynamic is 1, so the
      // expected state is true != true, an unticked box; for the other boxes a value of 1 means
      // ticked.
      const bool bInverted = field.nPage == Sheet::kPageFATCache && field.nControl == 1146;
      EXPECT_EQ(Box(sheet, field.nPage, field.nControl)->isChecked(), (field.dwValue != 0) != bInverted);
    }
    EXPECT_EQ(g_Cfg.dwChangeMask, 0u) << "showing a page changed nothing";
  }
}

TEST_F(SettingsTest, OKWithoutChangesSavesNothing) {
  // Set behind the sheet's back, so no change bit is marked. With an empty mask OK must neither
  // write the value to the registry nor read the old one back over it.
  g_Cfg.controls.dwBtnIsFlat = 1;
  EXPECT_EQ(RunCycle([](Sheet& sheet) { sheet.SetActivePage(Sheet::kPageFATMap); }, true), 0u);
  EXPECT_EQ(Stored("Btn_Is_Flat"), kNotStored);
  EXPECT_EQ(g_Cfg.controls.dwBtnIsFlat, 1u);
}

// Cancel on any page reads the settings back, except the log's, which the
// log reads itself; they stay and go with the next save.
TEST_F(SettingsTest, CancelRevertsEverySettingButTheLogValues) {
  // A stored value other than the default of 500 shows that Cancel goes back to the registry and
  // not to the built-in defaults.
  ASSERT_TRUE(WriteProfileDWORD("FATBmp_RefreshTime", 750));
  g_Cfg.LoadSettings();
  g_Cfg.dwSoftResetRecommended = 1;
  std::filesystem::create_directory(m_device.StorePath("Logs"));
  const uint32_t dwMask = RunCycle(
      [](Sheet& sheet) {
        // The edits are spread over several pages and Cancel is tapped on yet another, so the
        // revert cannot be limited to the page on top.
        Box(sheet, Sheet::kPageShell, 1158)->click();
        Choose(List(sheet, Sheet::kPageFATCache, 1149), "16");
        Choose(List(sheet, Sheet::kPageFATMap, 1158), "Fast");
        Box(sheet, Sheet::kPageDebug, 1097)->click();
        ChooseLogFolder(sheet, "\\Logs");
        sheet.SetActivePage(Sheet::kPageButtons);
      },
      false);
  EXPECT_EQ(dwMask, 0u);
  EXPECT_EQ(g_Cfg.launcher.dwDblClickActivation, 0u);
  // Nothing is stored for this setting, so reading back gives the default, while the refresh time
  // below returns to the stored 750.
  EXPECT_EQ(g_Cfg.caches.nFATCacheInitSize, 4096);
  EXPECT_EQ(g_Cfg.fatMap.nRefreshTime, 750);
  EXPECT_EQ(g_Cfg.dwSoftResetRecommended, 1u) << "a pending soft reset must still be offered";
  EXPECT_EQ(Stored("DblClickActivation"), kNotStored);
  EXPECT_EQ(Stored("FATBmp_RefreshTime"), 750u);

  EXPECT_EQ(g_AppLogSettings.dwLogNotice, 1u);
  EXPECT_EQ(g_AppLogSettings.strFolder, "\\Logs");
  EXPECT_EQ(Stored("AppLog_LogNotice"), kNotStored);
  // An ordinary save, with no edit made since the Cancel, carries the log values along. The
  // registry had no AppLog_LogNotice until now.
  g_Cfg.SaveSettings();
  EXPECT_EQ(Stored("AppLog_LogNotice"), 1u);
  std::string folder;
  ReadProfileString(&folder, "AppLog_Folder", "");
  EXPECT_EQ(folder, "\\Logs");
}

// The log moves to a new folder only when the Debug page's changes are
// confirmed; other confirmed changes leave it where it is.
TEST_F(SettingsTest, ConfirmedLogChangesReopenTheLog) {
  StartTestLog({"AppLog_LogInfo"});
  std::filesystem::create_directory(m_device.StorePath("Logs"));
  auto chooseLogs = [](Sheet& sheet) { ChooseLogFolder(sheet, "\\Logs"); };
  const std::string saving = "dbug: CCfg::SaveSettings()...";

  // After this Cancel the new folder stays in the log settings, which makes the next run a real
  // test: the save it confirms must not move the log there.
  RunCycle(chooseLogs, false);
  RunCycle([](Sheet& sheet) { Box(sheet, Sheet::kPageSounds, 1145)->click(); }, true);
  EXPECT_FALSE(std::filesystem::exists(m_device.StorePath("Logs/Klemmick.log")));
  const std::vector<std::string> rootLines = TestLogLines(m_device);
  // The save made by the second run was written to the log in the old place.
  EXPECT_NE(std::find(rootLines.begin(), rootLines.end(), saving), rootLines.end());

  // The folder is already the one held in memory, yet choosing it again marks the group and the
  // confirmation moves the log.
  EXPECT_EQ(RunCycle(chooseLogs, true), static_cast<uint32_t>(kChangeDebug));
  EXPECT_NE(m_device.ReadStoreFile("Logs/Klemmick.log").find("CCfg::SaveSettings()..."), std::string::npos);
  // The old log gained no line while the save's own line is in the new one, so the log is reopened
  // before the settings are saved.
  EXPECT_EQ(TestLogLines(m_device).size(), rootLines.size());
}

// Only confirmed cache changes reach the FAT engine, and they bring every
// cache setting the program holds at that moment.
TEST_F(SettingsTest, ConfirmedCacheChangesResetTheFATEngine) {
  RunCycle([](Sheet& sheet) { Choose(List(sheet, Sheet::kPageFATCache, 1149), "512"); }, false);
  EXPECT_EQ(CFATHelper::Settings().m_dwFATCacheInitialSize, 4096u);

  RunCycle([](Sheet& sheet) { Choose(List(sheet, Sheet::kPageFATCache, 1149), "512"); }, true);
  EXPECT_EQ(CFATHelper::Settings().m_dwFATCacheInitialSize, 512u);

  // Changed in memory without marking a group. The confirmed button change leaves the engine at
  // 128; the confirmed cluster cache change then takes the 64 along, although its own edit was the
  // enable box.
  g_Cfg.caches.nClusterCacheInitSize = 64;
  RunCycle([](Sheet& sheet) { Box(sheet, Sheet::kPageButtons, 1156)->click(); }, true);
  EXPECT_EQ(CFATHelper::Settings().m_dwClusterCacheInitialSize, 128u);
  RunCycle([](Sheet& sheet) { Box(sheet, Sheet::kPageCache, 1145)->click(); }, true);
  EXPECT_FALSE(CFATHelper::Settings().m_bCacheClusters);
  EXPECT_EQ(CFATHelper::Settings().m_dwClusterCacheInitialSize, 64u);
}

TEST_F(SettingsTest, ConfirmedChangesRebuildTheSoundTable) {
  const std::string folder = "Program Files/Klemmick/Sounds";
  std::filesystem::create_directories(m_device.StorePath(folder));
  std::ofstream(m_device.StorePath(folder + "/Launch.wav")) << "RIFF";
  // Counts the sounds the host device has played so far. Sounds are on at first: the cancelled
  // toggle leaves them on and the count reaches 1, the first confirmed toggle turns them off and
  // it stays at 1, the second turns them on and it reaches 2.
  auto played = [] { return platform::host::HostDevice::Current()->Sounds().size(); };
  auto toggleSounds = [](Sheet& sheet) { Box(sheet, Sheet::kPageSounds, 1145)->click(); };

  RunCycle(toggleSounds, false);
  CSounds::Play(kSoundLaunch);
  EXPECT_EQ(played(), 1u);
  RunCycle(toggleSounds, true);
  CSounds::Play(kSoundLaunch);
  EXPECT_EQ(played(), 1u);
  RunCycle(toggleSounds, true);
  CSounds::Play(kSoundLaunch);
  EXPECT_EQ(played(), 2u);
}

// A control and the controls it enables, tapped twice: the dependants
// follow, and keep their own values.
struct EnablingCase {
  int nPage;
  uint32_t nDriver;
  std::vector<uint32_t> dependants;
  // The state the dependants have with the default settings, before the driver is tapped.
  bool bEnabledAtFirst;
};

// The cases share one sheet and the FAT cache page appears twice, so each case has to leave its
// driver as it found it.
const EnablingCase kEnablingCases[] = {
    {Sheet::kPageButtons, 1153, {1154, 1155}, false},
    {Sheet::kPageFATCache, 1145, {1146, 1147, 1148}, true},
    {Sheet::kPageFATCache, 1146, {1149}, false},
    {Sheet::kPageCache, 1145, {1149}, true},
    {Sheet::kPageProgress, 1151, {1152}, true},
};

// Gives a ticked box as 1, an unticked one as 0 and a list as its current index, so both kinds fit
// in one vector in the order of the numbers. The numbers must name check boxes or lists; there is
// no branch for another control.
std::vector<int> ControlValues(CSettingsPage* page, const std::vector<uint32_t>& ids) {
  std::vector<int> values;
  for (uint32_t nID : ids) {
    QWidget* control = page->Control(nID);
    if (auto* box = qobject_cast<QCheckBox*>(control)) values.push_back(box->isChecked());
    else values.push_back(qobject_cast<QComboBox*>(control)->currentIndex());
  }
  return values;
}

TEST_F(SettingsTest, EnablingRulesFollowTheirControls) {
  Sheet sheet;
  sheet.show();
  for (const EnablingCase& rule : kEnablingCases) {
    SCOPED_TRACE(rule.nDriver);
    sheet.SetActivePage(rule.nPage);
    CSettingsPage* page = sheet.GetPage(rule.nPage);
    const std::vector<int> values = ControlValues(page, rule.dependants);
    // Two rounds of check, then tap. For the box that enables the FAT cache size list: disabled,
    // tap, enabled, tap, and the check after the loop finds it disabled again. The even number of
    // taps restores the driver for the next case.
    for (bool bEnabled : {rule.bEnabledAtFirst, !rule.bEnabledAtFirst}) {
      for (uint32_t nID : rule.dependants) EXPECT_EQ(page->Control(nID)->isEnabled(), bEnabled) << nID;
      Box(sheet, rule.nPage, rule.nDriver)->click();
      EXPECT_EQ(ControlValues(page, rule.dependants), values);
    }
    for (uint32_t nID : rule.dependants) EXPECT_EQ(page->Control(nID)->isEnabled(), rule.bEnabledAtFirst) << nID;
  }

  // Tested apart from the table because its driver is a list and cannot be tapped like a check
  // box.
  QComboBox* growth = List(sheet, Sheet::kPageDefrag, 1146);
  sheet.SetActivePage(Sheet::kPageDefrag);
  EXPECT_FALSE(growth->isEnabled());
  Choose(List(sheet, Sheet::kPageDefrag, 1142), "Server (leave growth space)");
  EXPECT_TRUE(growth->isEnabled());
}

// The flush box depends on the FAT cache page: its state is decided again
// whenever its page is shown.
TEST_F(SettingsTest, FlushIsOnlyOfferedForAWriteBackFATCache) {
  Sheet sheet;
  sheet.show();
  // Fetched once and used throughout, as the sheet keeps its pages while others are on top.
  QCheckBox* flush = Box(sheet, Sheet::kPageDefrag2, 1142);
  // The first number switches the FAT cache itself and the second its write-back mode; turning off
  // either one is enough to disable the flush box.
  for (uint32_t nFATControl : {1145u, 1148u}) {
    sheet.SetActivePage(Sheet::kPageDefrag2);
    EXPECT_TRUE(flush->isEnabled());
    sheet.SetActivePage(Sheet::kPageFATCache);
    Box(sheet, Sheet::kPageFATCache, nFATControl)->click();
    sheet.SetActivePage(Sheet::kPageDefrag2);
    EXPECT_FALSE(flush->isEnabled()) << nFATControl;
    // Disabling leaves the tick alone, so the user's choice is still there when the cache comes
    // back.
    EXPECT_TRUE(flush->isChecked());
    sheet.SetActivePage(Sheet::kPageFATCache);
    // The second tap restores the cache setting, so the next round starts with the flush box
    // enabled again.
    Box(sheet, Sheet::kPageFATCache, nFATControl)->click();
  }
}

struct ShownCase {
  int32_t nCellSize;
  int32_t nRefreshTime;
  const char* pchCellSize;
  const char* pchRefreshTime;
};

// Stored values show as the entries that stand for them; showing them
// changes neither the value nor the mask.
TEST_F(SettingsTest, FATMapValuesShowAsTheirEntries) {
  // Several values can share an entry: 250 and 600 both show as "Fast". Cell sizes 0 and 9 and
  // refresh times 100 and 1200 show as "Default", just as 3 and 500 do.
  const ShownCase cases[] = {
      {1, 600, "Smaller", "Fast"}, {5, 250, "Larger", "Fast"},   {0, 500, "Default", "Default"},
      {9, 100, "Default", "Default"}, {3, 1200, "Default", "Default"}, {2, 750, "Small", "Slow"},
      {4, 1000, "Large", "Slower"},
  };
  for (const ShownCase& shown : cases) {
    g_Cfg.fatMap = {shown.nCellSize, shown.nRefreshTime};
    Sheet sheet;
    sheet.SetActivePage(Sheet::kPageFATMap);
    sheet.show();
    EXPECT_EQ(List(sheet, Sheet::kPageFATMap, 1157)->currentText().toStdString(), shown.pchCellSize);
    EXPECT_EQ(List(sheet, Sheet::kPageFATMap, 1158)->currentText().toStdString(), shown.pchRefreshTime);
    // A time of 1200 is still 1200 after it was shown as "Default"; filling the list must not
    // write the entry's own number back.
    EXPECT_EQ(g_Cfg.fatMap.nRefreshTime, shown.nRefreshTime);
    EXPECT_EQ(g_Cfg.dwChangeMask, 0u);
  }
}

// The lists offer their entries in order; those of a setting kept to a
// range run over all of it and no further.
TEST_F(SettingsTest, ListsOfferTheirEntries) {
  // Doubles from the first number up to and including the last, so 16 to 65536 gives 13 texts and
  // 4 to 4096 gives 11. The start must be above zero, or the loop would never end.
  const auto powers = [](int32_t nFrom, int32_t nTo) {
    std::vector<std::string> texts;
    for (int32_t n = nFrom; n <= nTo; n *= 2) texts.push_back(std::to_string(n));
    return texts;
  };
  const struct {
    int nPage;
    uint32_t nControl;
    std::vector<std::string> texts;
  } cases[] = {
      {Sheet::kPageDefrag, 1146, {"5%",  "10%", "15%", "20%",  "25%",  "30%",  "35%",  "40%",  "45%",  "50%",
                                  "60%", "70%", "80%", "90%", "100%", "120%", "150%", "200%", "250%", "300%"}},
      {Sheet::kPageDefrag, 1139, {"All", "5%", "10%", "15%", "20%", "25%", "30%", "35%", "40%", "45%", "50%",
                                  "60%", "70%", "80%", "90%"}},
      {Sheet::kPageFATCache, 1149, powers(16, 65536)},
      {Sheet::kPageCache, 1149, powers(4, 4096)},
      {Sheet::kPageFATMap, 1157, {"Smaller", "Small", "Default", "Large", "Larger"}},
  };
  Sheet sheet;
  for (const auto& c : cases) {
    QComboBox* list = List(sheet, c.nPage, c.nControl);
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->itemText(i).toStdString());
    EXPECT_EQ(texts, c.texts) << c.nControl;
  }
}

TEST_F(SettingsTest, AValueNoEntryStandsForIsKept) {
  // The list offers powers of two, so 1000 has no entry. An index of -1 is a combo box without a
  // selection.
  g_Cfg.caches.nFATCacheInitSize = 1000;
  Sheet sheet;
  sheet.SetActivePage(Sheet::kPageFATCache);
  sheet.show();
  EXPECT_EQ(List(sheet, Sheet::kPageFATCache, 1149)->currentIndex(), -1);
  EXPECT_EQ(g_Cfg.caches.nFATCacheInitSize, 1000);
}

TEST_F(SettingsTest, SheetHasTheTenPagesInTabOrder) {
  Sheet sheet;
  const std::vector<std::string> tabs = {"Shell",  "Debug",   "Defragment",        "Defragment 2", "FAT cache",
                                         "Cluster cache", "Sounds", "Buttons", "Progress controls", "FAT map"};
  // The sizes must agree before the loop, which reads one tab for each expected name.
  ASSERT_EQ(sheet.GetPageCount(), static_cast<int>(tabs.size()));
  for (size_t i = 0; i < tabs.size(); ++i) EXPECT_EQ(sheet.TabBar()->tabText(static_cast<int>(i)).toStdString(), tabs[i]);
  EXPECT_EQ(sheet.windowTitle().toStdString(), "Settings");
  // The heading on a page is a text of its own and may differ from the tab's, which reads
  // "Defragment 2" here.
  EXPECT_EQ(sheet.GetPage(Sheet::kPageDefrag2)->Title().toStdString(), "Defragment (2)");
  EXPECT_EQ(sheet.GetPage(Sheet::kPageFATMap)->Subtitle().toStdString(), "User interface settings: FAT cluster map");
  auto* picker = static_cast<CDlg_Sett_Debug*>(sheet.GetPage(Sheet::kPageDebug))->FolderPicker();
  EXPECT_EQ(picker->GetInitParams(), 0xF03u);
}

struct ScreenCase {
  int nWidth, nHeight;
  QSize sheet;
};

// On every screen with a table the sheet takes the page rectangle and
// every page's controls lie inside their page without overlapping.
TEST(SettingsPlacementTest, ControlsFitTheirPagesOnEveryScreen) {
  // The expected heights are the screen's less 52, as in 320 - 52 = 268, and less twice that on
  // the large screen, 640 - 104 = 536.
  const ScreenCase screens[] = {
      {240, 320, QSize(240, 268)},
      {320, 240, QSize(320, 188)},
      {240, 240, QSize(240, 188)},
      {480, 640, QSize(480, 536)},
  };
  for (const ScreenCase& screen : screens) {
    SCOPED_TRACE(std::to_string(screen.nWidth) + "x" + std::to_string(screen.nHeight));
    // Each screen gets its own device, which must exist before the screen is classified and the
    // sheet laid out. That is why this test does not use the fixture, whose device is made only
    // once.
    UiTestDevice device(screen.nWidth, screen.nHeight);
    g_Cfg = CCfg();
    ClassifyDeviceScreen();
    Sheet sheet;
    sheet.show();
    EXPECT_EQ(sheet.size(), screen.sheet);
    EXPECT_EQ(sheet.GetPage(Sheet::kPageDebug)->findChild<CFSComboBox*>()->GetInitParams(),
              screen.nWidth == 480 ? 0xF02u : 0xF03u);
    for (int nPage = 0; nPage < sheet.GetPageCount(); ++nPage) {
      sheet.SetActivePage(nPage);
      CSettingsPage* page = sheet.GetPage(nPage);
      std::vector<QRect> placed;
      for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible()) continue;
        const QRect rect = control->geometry();
        EXPECT_TRUE(page->rect().contains(rect)) << nPage << ": " << control->metaObject()->className();
        // Each control is compared with those placed before it, which covers every pair once.
        for (const QRect& other : placed) EXPECT_FALSE(rect.intersects(other)) << nPage;
        placed.push_back(rect);
      }
      // Hidden controls were skipped above, so equal counts mean that none was hidden and all of
      // them were checked.
      EXPECT_EQ(placed.size(), page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
    }
    EXPECT_EQ(g_Cfg.dwChangeMask, 0u);
  }
  // The scale and the fonts are shared by the whole program, and the last screen was the large
  // one, so both are put back for the tests that follow.
  CControlScale::SetHighResolution(false);
  ClearFontCache();
}

class SettingsLauncherTest : public SettingsTest {
 protected:
  void SetUp() override {
    // The base must go first: it brings the settings to their defaults before a launcher is made
    // from them.
    SettingsTest::SetUp();
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
  }
  ScriptedMessageBoxes m_boxes;
};

// ClearType changes every font: the cache is emptied and the launcher
// makes its fonts and its header bar anew.
TEST_F(SettingsLauncherTest, ClearTypeRebuildsTheFontsAndTheHeaderBar) {
  CKlemmickDlg launcher;
  launcher.show();
  QAction* settings = nullptr;
  for (QAction* action : launcher.findChildren<QAction*>())
    if (action->text() == "Settings") settings = action;
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->isEnabled());
  // Becomes null by itself when the bar is destroyed, so the test can see that the old bar went
  // away without touching a dead object.
  QPointer<CHeaderBarCtrl> oldBar = launcher.findChild<CHeaderBarCtrl*>();
  // The starting point: without it the checks for smoothed fonts below would prove nothing.
  EXPECT_FALSE(GetCachedFont(kFont7)->styleStrategy() & QFont::PreferAntialias);

  {
    // The script is queued before the action opens the sheet, and the block ends it right after,
    // so a sheet that never opened is reported before the header bar is examined.
    SheetScript script([](Sheet& sheet) { Box(sheet, Sheet::kPageShell, 1159)->click(); }, true);
    settings->trigger();
  }
  EXPECT_TRUE(oldBar.isNull());
  // Looked up anew, since the bar found earlier no longer exists.
  auto* bar = launcher.findChild<CHeaderBarCtrl*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->Buttons().size(), 2u);
  // The bar, the list and the cache are checked apart, because a widget keeps its own copy of a
  // font and emptying the cache alone would not change it.
  EXPECT_TRUE(bar->font().styleStrategy() & QFont::PreferAntialias);
  EXPECT_TRUE(launcher.List()->font().styleStrategy() & QFont::PreferAntialias);
  EXPECT_TRUE(GetCachedFont(kFont7)->styleStrategy() & QFont::PreferAntialias);
  EXPECT_EQ(Stored("UseClearType"), 1u);
}

TEST_F(SettingsLauncherTest, ConfirmedActivationModeAppliesAtOnce) {
  CKlemmickDlg launcher;
  int nLaunches = 0;
  // Replaces the real format action with a counter, so a launch can be seen without opening its
  // window.
  launcher.Dispatcher().SetDriver(kActFormat, [&](QWidget*) { return ++nLaunches; });
  {
    SheetScript script([](Sheet& sheet) { Box(sheet, Sheet::kPageShell, 1158)->click(); }, true);
    launcher.OnCommand(CKlemmickDlg::kCmdSettings);
  }
  // Even two single taps on the row must launch nothing once double tap activation is confirmed;
  // the double tap then launches exactly once, with the same launcher still open.
  launcher.OnListTap(3);
  launcher.OnListTap(3);
  EXPECT_EQ(nLaunches, 0);
  launcher.OnListDoubleTap(3);
  EXPECT_EQ(nLaunches, 1);
}

}  // namespace
