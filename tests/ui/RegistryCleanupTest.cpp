/*
 * Runs the registry cleanup page with scripted message boxes on a device whose registry lies in
 * .reg files on the host, then checks both what the page shows and what is left in those files.
 * The first test goes from the launcher through settings, scan and report, and compares the list
 * with the findings of the command line front end. The other tests build the page directly, wait
 * in the event loop for its scan and look at what Next does. The fixture resets the global
 * settings first, because the page is built from them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Cfg.h"
#include "app/RegHelpers.h"
#include "platform/ErrorCodes.h"
#include "platform/TestHooks.h"
#include "tests/FatImageTools.h"
#include "tests/ui/DemoChain.h"
#include "tests/ui/PageAndCli.h"
#include "tests/ui/ScriptedMessageBoxes.h"
#include "tests/ui/UiTestDevice.h"
#include "tools/regclean/CRegCleanup.h"
#include "tools/regclean/CRegCleanupReport.h"
#include "ui/controls/CSortListCtrl.h"
#include "ui/frame/CReportPage.h"
#include "ui/launcher/CKlemmickDlg.h"
#include "ui/launcher/CShellIntegration.h"
#include "ui/modules/regclean/CDlg_Registry_Cleanup.h"
#include "ui/modules/regclean/CDlg_Sett_Registry_Cleanup.h"

namespace {

using Cleanup = CDlg_Registry_Cleanup;
using Settings = CDlg_Sett_Registry_Cleanup;
using Rows = ListTexts;

// The rows the page must show for the CLI's findings.
Rows CliRows(const nlohmann::json& entries) {
  // Rows are made with the tool's own text functions in the order name, type, reason and keep the
  // order of the findings, so they can be compared cell by cell with the list.
  Rows rows;
  for (const nlohmann::json& e : entries) {
    REGCLEANUPENTRY entry;
    const std::string root = e["root"];
    entry.dwKind = root.empty() ? kCleanupFile : kCleanupRegistryItem;
    std::string path;
    std::string value;
    // Only the root handle is wanted from this call. The added \x gives the parser something to
    // read as a path; the path and value it returns are dropped in favour of those in the JSON.
    EXPECT_TRUE(RegTextToKey(root + "\\x", &entry.hRoot, &path, &value));
    entry.strPath = e["path"];
    entry.strValueName = e["value"];
    // An empty value name marks a finding that is a whole key or a file rather than a value.
    entry.bIsValue = !entry.strValueName.empty();
    rows.push_back({CRegCleanupReport::EntryName(entry), CRegCleanupReport::EntryType(entry),
                    CRegCleanup::ReasonText(e["reason"], e["argument"].get<std::string>())});
  }
  return rows;
}

// Compares the whole text of the first column, so a subkey of the wanted key does not count as a
// match.
bool Contains(const Rows& rows, const std::string& name) {
  for (const auto& row : rows)
    if (row[0] == name) return true;
  return false;
}

class RegistryCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Cfg = CCfg();
    // Scripted for all the tests, although some never open the launcher; an answer that is never
    // asked for is simply not used.
    m_boxes.Answer(kBoxYesNo, CShellIntegration::kRememberID, kBoxResultNo);
  }

  ScriptedMessageBoxes m_boxes;
};

// The demo's findings, as the headless front end lists them from a copy
// of the device, are deleted from the launcher and gone from its hives.
TEST_F(RegistryCleanupTest, CleansTheDemoDeviceFromTheLauncher) {
  DemoDevice device;
  // Taken before the launcher runs, since the delete further down removes the very items this list
  // names.
  const Rows expected = CliRows(CliJson(device, "regclean --empty-keys 1")["entries"]);
  EXPECT_TRUE(Contains(expected, "[HKEY_CLASSES_ROOT\\CLSID\\{B7E2F641-8D3C-4A25-A6B9-5E4D3C2B1A02}]"));
  EXPECT_FALSE(Contains(expected, "[HKEY_CLASSES_ROOT\\CLSID\\{6A1C0E30-5C2B-4E1F-9D8A-3F4B2C1D0E01}]"));
  EXPECT_FALSE(Contains(expected, "[HKEY_LOCAL_MACHINE\\Software\\Apps\\Quarrendale Klemmick]"));

  m_boxes.Answer(kBoxInformation, Cleanup::kFoundRememberID, kBoxResultClose);
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  Rows shown;
  std::vector<std::string> reportRows;
  PageScript script({
      PageScript::On<Settings>([](Settings& page) {
        EXPECT_TRUE(page.IsTicked(Settings::kIdCLSIDs));
        EXPECT_FALSE(page.IsTicked(Settings::kIdEmptyKeys));
        EXPECT_TRUE(page.CheckBox(Settings::kIdEmptyOpenKeys)->isEnabled());
        // This tick matches the --empty-keys 1 given to the command line; with different options
        // the two lists could not be compared.
        page.CheckBox(Settings::kIdEmptyKeys)->click();
        EXPECT_FALSE(page.CheckBox(Settings::kIdEmptyOpenKeys)->isEnabled());
        page.NextButton()->click();
        return true;
      }),
      PageScript::On<Cleanup>([&](Cleanup& page) {
        // The step returns false until the scan is over, so the rows are copied from a finished
        // list and before the delete can change it.
        if (!page.IsScanned()) return false;
        shown = ListRows(*page.List());
        EXPECT_FALSE(page.NextButton()->isEnabled());
        page.OnSelectAll();
        EXPECT_TRUE(page.NextButton()->isEnabled());
        page.NextButton()->click();
        return true;
      }),
      PageScript::On<CReportPage>([&](CReportPage& page) {
        if (!page.IsFilled()) return false;
        for (const ReportRow& row : page.Rows()) reportRows.push_back(row.label.toStdString() + "=" + row.value.toStdString());
        page.EndNext();
        return true;
      }),
  });
  {
    CKlemmickDlg launcher;
    EXPECT_EQ(launcher.LaunchAction(kActRegistryCleanup), 1);
  }
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(g_Cfg.registryCleanup.dwEmptyKeys, 1u);
  // The checks below index rows 1 to 3, so a shorter report has to end the test here.
  ASSERT_GE(reportRows.size(), 4u);
  EXPECT_EQ(reportRows[1], "Total number of items deleted=" + std::to_string(expected.size()));
  EXPECT_EQ(reportRows[2], "Total errors=0");
  // What was deleted went to a backup first, which the report names.
  const std::string backup = "Registry backup=\\Program Files\\Klemmick\\Backup\\Registry-";
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test. What follows the prefix is the variable part of the backup's name, and the file is then
  // looked up on the host as Registry- plus that part.
  ASSERT_EQ(reportRows[3].rfind(backup, 0), 0u) << reportRows[3];
  const std::string name = reportRows[3].substr(backup.size());
  EXPECT_NE(fatimage::ReadHostFile(device.Folder() / "store/Program Files/Klemmick/Backup" / ("Registry-" + name))
                .find("[HKEY_CLASSES_ROOT\\CLSID\\{B7E2F641-8D3C-4A25-A6B9-5E4D3C2B1A02}]"),
            std::string::npos);

  // The hives on disk no longer hold what was deleted.
  const std::string hkcr = fatimage::ReadHostFile(device.Folder() / "registry" / "HKCR.reg");
  // The listed key is gone, while the key the scan did not list is still in the same hive: the
  // delete took no more than it was shown.
  EXPECT_EQ(hkcr.find("{B7E2F641-8D3C-4A25-A6B9-5E4D3C2B1A02}"), std::string::npos);
  EXPECT_NE(hkcr.find("{6A1C0E30-5C2B-4E1F-9D8A-3F4B2C1D0E01}"), std::string::npos);
  EXPECT_NE(fatimage::ReadHostFile(device.Folder() / "registry" / "HKLM.reg").find("Quarrendale Klemmick"), std::string::npos);
}

// Nothing to find: the box says so and Next stays off.
TEST_F(RegistryCleanupTest, EmptyRegistryFindsNothing) {
  UiTestDevice device;
  m_boxes.Answer(kBoxInformation, Cleanup::kNothingFoundRememberID, kBoxResultClose);
  Cleanup page(g_Cfg.registryCleanup);
  page.show();
  // The scan reports its end through the event loop, so the test has to keep it turning before it
  // looks at the list.
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsScanned(); }));
  EXPECT_EQ(page.List()->GetItemCount(), 0);
  EXPECT_FALSE(page.NextButton()->isEnabled());
  // Exactly one box also means that no summary or confirmation came up; the size is asserted
  // before the element is read.
  ASSERT_EQ(m_boxes.Asked().size(), 1u);
  EXPECT_EQ(m_boxes.Asked()[0].text.toStdString(), "No invalid registry keys, values or dead files found.");
}

// No to the confirmation deletes nothing and stays on the page.
TEST_F(RegistryCleanupTest, NoToTheConfirmationKeepsEverything) {
  DemoDevice device;
  m_boxes.Answer(kBoxInformation, Cleanup::kFoundRememberID, kBoxResultClose);
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultNo);
  Cleanup page(g_Cfg.registryCleanup);
  page.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsScanned(); }));
  ASSERT_GT(page.List()->GetItemCount(), 1);
  page.List()->SetCheck(1, true);
  // The tick of a single row may reach the button through the event loop, so this waits, where
  // OnSelectAll is checked straight after the call.
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.NextButton()->isEnabled(); }));
  // The pointer leads into the vector of recorded boxes, which may move its elements when another
  // box is added. It must not be used after the click below.
  const MessageBoxRequest* summary = &m_boxes.Asked().back();
  EXPECT_TRUE(summary->text.contains(" found.\n\nPlease check the items you wish to delete"));
  page.NextButton()->click();
  EXPECT_EQ(m_boxes.Asked().back().text.toStdString(),
            "Warning, you are about to delete 1 item. To continue and delete the selected item tap 'Yes'. To cancel "
            "please tap 'No'.");
  EXPECT_TRUE(page.isVisible());
  // Neither a success nor a failure is recorded, so the deleter was stopped before it touched the
  // ticked item.
  EXPECT_TRUE(page.Deleter().Deleted().empty());
  EXPECT_TRUE(page.Deleter().Failed().empty());
}

// A backup that cannot be written stops the delete before anything goes,
// and the page says why.
TEST_F(RegistryCleanupTest, NothingIsDeletedWithoutABackup) {
  DemoDevice device;
  m_boxes.Answer(kBoxInformation, Cleanup::kFoundRememberID, kBoxResultClose);
  m_boxes.Answer(kBoxYesNoWarning, 0, kBoxResultYes);
  m_boxes.Answer(kBoxError, 0, kBoxResultClose);
  Cleanup page(g_Cfg.registryCleanup);
  page.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return page.IsScanned(); }));
  page.OnSelectAll();
  // Set only after the scan and the selection, so that the failure meets the writing of the
  // backup. The confirmation is still answered with Yes, which makes the error box the last one
  // recorded.
  platform::TestHooks::FailRequest("File::Write", platform::kErrorDiskFull);
  page.NextButton()->click();
  const std::string told = m_boxes.Asked().back().text.toStdString();
  const std::string start = "The backup of the registry items could not be written to \\Program Files\\Klemmick\\Backup\\";
  EXPECT_EQ(told.rfind(start, 0), 0u) << told;
  EXPECT_NE(told.find("(There is not enough space on the disk.), so nothing was deleted."), std::string::npos) << told;
  EXPECT_TRUE(page.Deleter().Deleted().empty());
  EXPECT_NE(fatimage::ReadHostFile(device.Folder() / "registry" / "HKCR.reg").find("{B7E2F641-8D3C-4A25-A6B9-5E4D3C2B1A02}"),
            std::string::npos);
}

}  // namespace
