/*
 * Checks how g_Cfg travels between the registry and memory. LoadSettings() fills it with stored
 * values or defaults and bounds some of them, and SaveSettings() writes them back; the table from
 * Settings() lets one loop cover every entry. g_Cfg is global, so the fixture replaces it with a
 * new CCfg before and after each test, while the registry belongs to a TestDevice made for that
 * test.
 */
#include <gtest/gtest.h>

#include "app/AppLog.h"
#include "app/Cfg.h"
#include "app/RegHelpers.h"
#include "tests/TestDevice.h"

namespace {

// Reads the setting through the width it really has: reading four bytes behind a kByte entry would
// take in whatever lies next to it.
uint32_t ValueOf(const SettingDef& def) {
  if (def.kind == SettingDef::kByte) return *static_cast<const uint8_t*>(def.pValue);
  return *static_cast<const uint32_t*>(def.pValue);
}

std::string KeyOf(const SettingDef& def) {
  return def.scope == SettingDef::kGlobal ? std::string(kSettingsRoot) : CCfg::ProfileKey();
}

class CfgTest : public ::testing::Test {
 protected:
  void SetUp() override { g_Cfg = CCfg(); }
  void TearDown() override { g_Cfg = CCfg(); }

  TestDevice m_device;
};

TEST_F(CfgTest, EmptyRegistryGivesDefaultsAndSaveWritesEveryValue) {
  // Starts at 1 to show that loading resets it to 0 and does not leave it alone.
  g_Cfg.dwSoftResetRecommended = 1;
  g_Cfg.LoadSettings();
  EXPECT_EQ(g_Cfg.dwSoftResetRecommended, 0u);
  for (const SettingDef& def : g_Cfg.Settings()) {
    // Text entries have no number to compare with nDefault, and entries not marked
    // bLoadedBySettings are not expected to be filled by the load.
    if (def.kind == SettingDef::kString || !def.bLoadedBySettings) continue;
    EXPECT_EQ(ValueOf(def), static_cast<uint32_t>(def.nDefault)) << def.pchKey;
  }

  g_AppLogSettings.strFolder = "\\Logs";
  g_Cfg.SaveSettings();
  // Saving covers the entries skipped above as well, including those not marked bLoadedBySettings.
  for (const SettingDef& def : g_Cfg.Settings()) {
    if (def.kind == SettingDef::kString) {
      std::string text;
      EXPECT_TRUE(RegReadString(&text, KeyOf(def), def.pchKey, platform::kHKeyLocalMachine)) << def.pchKey;
      EXPECT_EQ(text, "\\Logs");
      continue;
    }
    uint32_t value = 12345;
    EXPECT_TRUE(RegReadDWORD(&value, KeyOf(def), def.pchKey, platform::kHKeyLocalMachine)) << def.pchKey;
    EXPECT_EQ(value, static_cast<uint32_t>(def.nDefault)) << def.pchKey;
  }
}

TEST_F(CfgTest, StoredValuesWinAndTheTriggerKeepsItsLowByte) {
  EXPECT_TRUE(WriteProfileDWORD("DFE_MinSize", 4096));
  EXPECT_TRUE(WriteProfileDWORD("LauncherSliderPos", static_cast<uint32_t>(-7)));
  // 300 is 0x12C, of which only the low byte 0x2C, or 44, survives the load. Saving then writes 44
  // over the 300.
  EXPECT_TRUE(WriteProfileDWORD("Defrag_FragmentationTrigger", 300));
  g_Cfg.LoadSettings();
  EXPECT_EQ(g_Cfg.duplicateFinder.nMinSize, 4096);
  EXPECT_EQ(g_Cfg.launcher.nLauncherSliderPos, -7);
  EXPECT_EQ(g_Cfg.defrag.nFragmentationTrigger, 44);

  g_Cfg.SaveSettings();
  uint32_t saved = 0;
  RegReadDWORD(&saved, CCfg::ProfileKey(), "Defrag_FragmentationTrigger", platform::kHKeyLocalMachine);
  EXPECT_EQ(saved, 44u);
}

// Values that size a cache or the map's cells, or the room a moved file
// keeps, come back within what their pages offer.
TEST_F(CfgTest, ValuesThatSizeSomethingKeepToTheirPageRange) {
  // nStored goes in and nLoaded must come out. Values outside a range land on its nearer end, as
  // with a cell size of -2 giving 1 and 99 giving 5, while 4 lies inside and stays. The pointers
  // stay good across loads because g_Cfg is filled in place.
  const struct {
    const char* pszKey;
    int32_t nStored;
    int32_t nLoaded;
    const int32_t* pValue;
  } cases[] = {
      {"FATBmp_CellSize", -2, 1, &g_Cfg.fatMap.nCellSize},
      {"FATBmp_CellSize", 99, 5, &g_Cfg.fatMap.nCellSize},
      {"FATBmp_CellSize", 4, 4, &g_Cfg.fatMap.nCellSize},
      {"FAT_Cache_Init_Size", 0, 16, &g_Cfg.caches.nFATCacheInitSize},
      {"FAT_Cache_Init_Size", INT32_MAX, 65536, &g_Cfg.caches.nFATCacheInitSize},
      {"Cluster_Cache_Init_Size", -1, 4, &g_Cfg.caches.nClusterCacheInitSize},
      {"Cluster_Cache_Init_Size", 1 << 20, 4096, &g_Cfg.caches.nClusterCacheInitSize},
      {"Defrag_FileGrowth", -50, 5, &g_Cfg.defrag.nFileGrowth},
      {"Defrag_FileGrowth", 100000, 300, &g_Cfg.defrag.nFileGrowth},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteProfileDWORD(c.pszKey, static_cast<uint32_t>(c.nStored)));
    g_Cfg.LoadSettings();
    EXPECT_EQ(*c.pValue, c.nLoaded) << c.pszKey << " " << c.nStored;
  }
}

TEST_F(CfgTest, FailedStorageIdRequestDisablesItForGood) {
  EXPECT_TRUE(WriteGlobalDWORD("GetStorageIDIOCTLFailed", 1));
  EXPECT_TRUE(WriteGlobalDWORD("DisableGetStorageIDIOCTL", 0));
  g_Cfg.LoadSettings();
  EXPECT_EQ(g_Cfg.rawDevice.dwDisableGetStorageIDIOCTL, 1u);

  EXPECT_TRUE(WriteGlobalDWORD("GetStorageIDIOCTLFailed", 0));
  // A new CCfg forgets what the first load decided, so the 1 found below must come from what that
  // load stored.
  g_Cfg = CCfg();
  g_Cfg.LoadSettings();
  EXPECT_EQ(g_Cfg.rawDevice.dwDisableGetStorageIDIOCTL, 1u);
}

TEST_F(CfgTest, ReadersLogWhatTheyRead) {
  g_AppLogSettings.strFolder = "\\";
  g_AppLogSettings.dwLogNotice = 1;
  ReopenAppLog();
  uint32_t value = 0;
  std::string text;
  ReadProfileDWORD(&value, "DFE_CRC", 1);
  EXPECT_TRUE(WriteProfileDWORD("DFE_CRC", 0));
  ReadProfileDWORD(&value, "DFE_CRC", 1);
  // The value is logged as a signed number, so 0xFFFFFFFF shows as -1.
  ReadGlobalDWORD(&value, "ROMFileSize", static_cast<uint32_t>(-1));
  ReadProfileString(&text, "AppLog_Folder", "\\Program Files\\Klemmick");
  ReadGlobalString(&text, "Nothing", "x");
  CloseAppLog();
  const std::string log = m_device.ReadStoreFile("Klemmick.log");
  EXPECT_NE(log.find("]:   Setting 'DFE_CRC', Value=1 [DEFAULT USED]\r\n"), std::string::npos);
  EXPECT_NE(log.find("]:   Setting 'DFE_CRC', Value=0\r\n"), std::string::npos);
  EXPECT_NE(log.find("]:   Global setting 'ROMFileSize', Value=-1 [DEFAULT USED]\r\n"), std::string::npos);
  EXPECT_NE(log.find("]:   Setting 'AppLog_Folder', Value=\\Program Files\\Klemmick [DEFAULT USED]\r\n"),
            std::string::npos);
  // ReadGlobalString() leaves no line in the log here, unlike the three other readers.
  EXPECT_EQ(log.find("Nothing"), std::string::npos);
}

}  // namespace
