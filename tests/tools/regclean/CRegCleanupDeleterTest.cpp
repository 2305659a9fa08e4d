/*
 * Runs CRegCleanupDeleter against a simulated device and checks what becomes of registry keys,
 * registry values and setup files. The fixture imports one registry text, adds a few files and
 * scans them; the tests pass some or all of the findings to Delete and read the outcome from its
 * lists, the stored hives, the file system and the report rows. Findings are picked by their
 * position in the scan's list, so a change to kFixture or to the scan order shifts what the tests
 * select. Injected failures and a set clock make the error paths and backup names repeatable.
 */
#include "tools/regclean/CRegCleanupDeleter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/TestHooks.h"
#include "tests/tools/regclean/RegCleanupFixture.h"
#include "tools/regclean/CRegCleanupReport.h"

namespace {

using platform::kHKeyCurrentUser;
using platform::kHKeyLocalMachine;
using Rows = std::vector<std::pair<std::string, std::string>>;

// An uninstalled application with its setup file and settings (one key
// holding an empty subkey), and a sound one with a missing program file.
constexpr const char* kFixture = R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Acme Tool Pro]
"Instl"=dword:00000000
"InstallDir"="\\Program Files\\Tool Pro"
"IsvFile"="\\Windows\\AppMgr\\Acme Tool Pro.dat"
[HKEY_LOCAL_MACHINE\Software\Acme\Tool Pro]
"Toolbar"=dword:00000001
[HKEY_LOCAL_MACHINE\Software\Acme\Tool Pro\Cache]
[HKEY_CURRENT_USER\Software\Tool Pro]
"Window"=dword:00000002
[HKEY_LOCAL_MACHINE\Software\Apps\Contoso Notes]
"Instl"=dword:00000001
"InstallDir"="\\Program Files\\Notes"
"CmdFile"="\\Program Files\\Notes\\notes.exe"
)";

// Has to match IsvFile in kFixture and the file SetUp adds, which is given there as a store path
// with forward slashes and no leading one.
constexpr const char* kSetupFile = "\\Windows\\AppMgr\\Acme Tool Pro.dat";
// The third field is the day of the week, not the day of the month: the fields give 2027-01-02
// 03:04:05, which the backup name shows as 2027-01-02-030405.
constexpr platform::SystemTime kBackupTime{2027, 1, 6, 2, 3, 4, 5, 0};
constexpr const char* kNotesKey = "Software\\Apps\\Contoso Notes";

// A missing key and a missing value both give false, so a test that must know the key survived has
// to check that separately.
bool ValueExists(platform::RegKey root, const std::string& path, const std::string& name) {
  platform::RegKey hKey;
  if (platform::Registry::OpenKey(root, path, &hKey) != platform::kErrorSuccess) return false;
  uint32_t type = 0;
  std::vector<uint8_t> data;
  const bool bExists = platform::Registry::QueryValue(hKey, name, &type, &data) == platform::kErrorSuccess;
  platform::Registry::CloseKey(hKey);
  return bExists;
}

bool FileExists(const std::string& path) {
  return platform::FileSystem::GetAttributes(path) != platform::kInvalidFileAttributes;
}

// Reduces report rows to label and value pairs, in the order of the report, so that a whole report
// can be compared with one literal list.
Rows Texts(const std::vector<CRegCleanupReport::Row>& rows) {
  Rows texts;
  for (const CRegCleanupReport::Row& row : rows) texts.emplace_back(row.strLabel, row.strValue);
  return texts;
}

class CRegCleanupDeleterTest : public RegCleanupFixture {
 protected:
  // The readme keeps the folder of Contoso Notes from being without files, so only its missing
  // CmdFile is a finding and not the whole application record. The Klemmick folder receives the
  // backups with a default name, and My Documents is the target of the test that chooses its own.
  void SetUp() override {
    RegCleanupFixture::SetUp();
    Import(kFixture);
    Add("Windows/AppMgr/Acme Tool Pro.dat");
    Add("Program Files/Notes/readme.txt");
    Add("Program Files/Klemmick/");
    Add("My Documents/");
    m_entries = Scan(m_settings);
  }

  // The findings of the scan at these places of its list.
  std::vector<REGCLEANUPENTRY> At(std::initializer_list<size_t> places) const {
    std::vector<REGCLEANUPENTRY> picked;
    // The index is not checked, so a place must be below the number of findings, which is six for
    // kFixture.
    for (size_t i : places) picked.push_back(m_entries[i]);
    return picked;
  }

  // The same checks serve the scan in SetUp and each Delete call, which looks for the findings
  // again; with fewer checks there, a finding could go unrecognised.
  const RegistryCleanupSettings m_settings = Checks("AOFK");
  std::vector<REGCLEANUPENTRY> m_entries;
};

// The settings key comes before its empty subkey in the list; deleting in
// list order would find the subkey gone with its parent.
TEST_F(CRegCleanupDeleterTest, DeletesEverythingConfirmedAndWritesTheHives) {
  // Fixes the positions 0 to 5 that this and the following tests rely on. An assertion is used
  // because the indexing below would be meaningless, or out of range, with another list.
  ASSERT_EQ(Lines(m_entries),
            (std::vector<std::string>{
                "K HKEY_LOCAL_MACHINE Software\\Apps\\Acme Tool Pro||14|Acme Tool Pro",
                "F \\Windows\\AppMgr\\Acme Tool Pro.dat||5|Acme Tool Pro",
                "K HKEY_LOCAL_MACHINE Software\\Acme\\Tool Pro||12|Acme Tool Pro",
                "K HKEY_CURRENT_USER Software\\Tool Pro||12|Acme Tool Pro",
                "V HKEY_LOCAL_MACHINE Software\\Apps\\Contoso Notes|CmdFile|2|\\Program Files\\Notes\\notes.exe",
                "K HKEY_LOCAL_MACHINE Software\\Acme\\Tool Pro\\Cache||15|",
            }));
  std::vector<std::string> visited;
  CRegCleanupDeleter deleter;
  ASSERT_TRUE(
      deleter.Delete(m_entries, m_settings, [&](const REGCLEANUPENTRY& entry) { visited.push_back(Line(entry)); }));
  // Values go first, then keys with a subkey ahead of its parent, then files. So the CmdFile value
  // (4) leads, Cache (5) precedes its parent Tool Pro (2), and the setup file (1) comes last
  // although the scan listed it second.
  EXPECT_EQ(visited, (std::vector<std::string>{Line(m_entries[4]), Line(m_entries[5]), Line(m_entries[0]),
                                               Line(m_entries[2]), Line(m_entries[3]), Line(m_entries[1])}));
  EXPECT_TRUE(deleter.Failed().empty());
  EXPECT_EQ(deleter.Deleted().size(), 6u);
  // The last deleted item is the file, and its recorded size is the 10 bytes of that text.
  EXPECT_EQ(deleter.Deleted().back().qwSize, std::string("setup data").size());

  EXPECT_FALSE(HiveSection(kHKeyLocalMachine, "Software\\Apps\\Acme Tool Pro"));
  EXPECT_FALSE(HiveSection(kHKeyLocalMachine, "Software\\Acme\\Tool Pro"));
  EXPECT_FALSE(HiveSection(kHKeyCurrentUser, "Software\\Tool Pro"));
  // The key itself was no finding, so it stays with its other two values and loses only CmdFile.
  EXPECT_EQ(HiveSection(kHKeyLocalMachine, kNotesKey),
            "\"InstallDir\"=\"\\\\Program Files\\\\Notes\"\n\"Instl\"=dword:00000001\n");
  EXPECT_FALSE(FileExists(kSetupFile));
  // What was not found stays.
  EXPECT_TRUE(HiveSection(kHKeyLocalMachine, "Software\\Acme"));
}

TEST_F(CRegCleanupDeleterTest, DeletesOnlyTheConfirmedItemsAndReportsThem) {
  platform::TestHooks::SetLocalTime(kBackupTime);
  CRegCleanupDeleter deleter;
  // Position 3 is the settings key under the current user and 4 is the CmdFile value. The empty
  // function shows that the progress callback may be left out.
  ASSERT_TRUE(deleter.Delete(At({3, 4}), m_settings, {}));
  EXPECT_FALSE(HiveSection(kHKeyCurrentUser, "Software\\Tool Pro"));
  EXPECT_FALSE(ValueExists(kHKeyLocalMachine, kNotesKey, "CmdFile"));
  EXPECT_TRUE(HiveSection(kHKeyLocalMachine, "Software\\Apps\\Acme Tool Pro"));
  EXPECT_TRUE(HiveSection(kHKeyLocalMachine, "Software\\Acme\\Tool Pro\\Cache"));
  EXPECT_TRUE(FileExists(kSetupFile));

  // The found sections come from all six findings (4 keys, 1 value, 1 file), while the deleted
  // sections come from the deleter. A deleted section is shown even with a count of 0, but the
  // failed sections are absent when there are no errors.
  EXPECT_EQ(Texts(CRegCleanupReport::Rows(m_entries, deleter)),
            (Rows{
                {"Total invalid items found", "6"},
                {"Total number of items deleted", "2"},
                {"Total errors", "0"},
                {"Registry backup", "\\Program Files\\Klemmick\\Backup\\Registry-2027-01-02-030405.reg"},
                {"Invalid keys found", "4"},
                {"[HKEY_LOCAL_MACHINE\\Software\\Apps\\Acme Tool Pro]",
                 "Application \"Acme Tool Pro\" is not installed properly or missing"},
                {"[HKEY_LOCAL_MACHINE\\Software\\Acme\\Tool Pro]", "Orphaned settings of application \"Acme Tool Pro\""},
                {"[HKEY_CURRENT_USER\\Software\\Tool Pro]", "Orphaned settings of application \"Acme Tool Pro\""},
                {"[HKEY_LOCAL_MACHINE\\Software\\Acme\\Tool Pro\\Cache]", "Registry key contains no values"},
                {"Invalid values found", "1"},
                {"[HKEY_LOCAL_MACHINE\\Software\\Apps\\Contoso Notes]:CmdFile",
                 "Missing CmdFile target \"\\Program Files\\Notes\\notes.exe\""},
                {"Dead files found", "1"},
                {"\\Windows\\AppMgr\\Acme Tool Pro.dat", "IsvFile (uninstalled application \"Acme Tool Pro\")"},
                {"Keys deleted", "1"},
                {"[HKEY_CURRENT_USER\\Software\\Tool Pro]", ""},
                {"Values deleted", "1"},
                {"[HKEY_LOCAL_MACHINE\\Software\\Apps\\Contoso Notes]:CmdFile", ""},
                {"Files deleted", "0"},
            }));
}

// The device still holds what could not be written to it.
TEST_F(CRegCleanupDeleterTest, FailedFlushTurnsTheRootsItemsIntoFailures) {
  // Only one flush meets this failure. The two confirmed keys lie under different roots, so one
  // root is written and the other is not.
  platform::TestHooks::FailRequest("Registry::FlushKey", platform::kErrorWriteFault);
  CRegCleanupDeleter deleter;
  ASSERT_TRUE(deleter.Delete(At({2, 3}), m_settings, {}));
  ASSERT_EQ(deleter.Deleted().size(), 1u);
  EXPECT_EQ(deleter.Deleted()[0].entry.hRoot, kHKeyLocalMachine);
  ASSERT_EQ(deleter.Failed().size(), 1u);
  EXPECT_EQ(deleter.Failed()[0].entry.hRoot, kHKeyCurrentUser);
  EXPECT_EQ(deleter.Failed()[0].strError, platform::ErrorCodeText(platform::kErrorWriteFault));
  EXPECT_FALSE(HiveSection(kHKeyLocalMachine, "Software\\Acme\\Tool Pro"));
  // The deletion itself was not made to fail; HiveSection still shows the key because the stored
  // hive was never updated.
  EXPECT_TRUE(HiveSection(kHKeyCurrentUser, "Software\\Tool Pro"));
}

// A failure does not stop the pass; a read-only file is not forced.
TEST_F(CRegCleanupDeleterTest, FailuresAreReportedAndNothingIsForced) {
  ASSERT_TRUE(platform::FileSystem::SetAttributes(kSetupFile, platform::kAttrReadOnly));
  // Meets the first key deletion only, which is Cache (5) because subkeys go first; the remaining
  // three keys are deleted normally.
  platform::TestHooks::FailRequest("Registry::DeleteKey", platform::kErrorAccessDenied);
  CRegCleanupDeleter deleter;
  ASSERT_TRUE(deleter.Delete(m_entries, m_settings, {}));
  // Six findings less the denied key and the read-only file leave four deleted. Failures are
  // listed in the order of deletion, so the key stands before the file.
  ASSERT_EQ(deleter.Failed().size(), 2u);
  EXPECT_EQ(Line(deleter.Failed()[0].entry), Line(m_entries[5]));
  EXPECT_EQ(Line(deleter.Failed()[1].entry), Line(m_entries[1]));
  EXPECT_EQ(deleter.Deleted().size(), 4u);
  EXPECT_EQ(platform::FileSystem::GetAttributes(kSetupFile), platform::kAttrReadOnly);

  const Rows rows = Texts(CRegCleanupReport::Rows(m_entries, deleter));
  // Two failed sections of one count row and one item row each make four rows; no value failed, so
  // there is no section for values between them.
  const Rows tail(rows.end() - 4, rows.end());
  EXPECT_EQ(tail, (Rows{{"Keys failed to delete", "1"},
                        {"[HKEY_LOCAL_MACHINE\\Software\\Acme\\Tool Pro\\Cache]",
                         platform::ErrorCodeText(platform::kErrorAccessDenied)},
                        {"Files failed to delete", "1"},
                        {"\\Windows\\AppMgr\\Acme Tool Pro.dat", platform::ErrorCodeText(platform::kErrorAccessDenied)}}));
}

// An item that went away since the scan is reported, not counted as deleted.
TEST_F(CRegCleanupDeleterTest, ItemsGoneSinceTheScanFail) {
  ASSERT_EQ(platform::Registry::DeleteKey(kHKeyCurrentUser, "Software\\Tool Pro"), platform::kErrorSuccess);
  ASSERT_TRUE(platform::FileSystem::DeleteFile(kSetupFile));
  CRegCleanupDeleter deleter;
  ASSERT_TRUE(deleter.Delete(At({1, 3}), m_settings, {}));
  EXPECT_TRUE(deleter.Deleted().empty());
  ASSERT_EQ(deleter.Failed().size(), 2u);
  // The file was passed first, but files are handled after keys, so its failure is the second one.
  EXPECT_EQ(deleter.Failed()[1].strError, platform::ErrorCodeText(platform::kErrorFileNotFound));
}

// A finding is looked for again just before it is deleted: one that the
// registry no longer makes a finding (the application was installed again
// meanwhile) is refused, though its key is there; one named by what it is
// is deleted wherever the list put it.
TEST_F(CRegCleanupDeleterTest, FindingsANewScanNoLongerFindsAreRefused) {
  // Only Instl changes here. Together with tool.exe in the folder that InstallDir names, it makes
  // the application sound, so neither its record nor its settings key is a finding any longer.
  Import(R"(
[HKEY_LOCAL_MACHINE\Software\Apps\Acme Tool Pro]
"Instl"=dword:00000001
)");
  Add("Program Files/Tool Pro/tool.exe");
  CRegCleanupDeleter deleter;
  // The order differs from the scan's on purpose: a finding has to be matched by root, path and
  // value name, not by position.
  ASSERT_TRUE(deleter.Delete({m_entries[4], m_entries[0], m_entries[3]}, m_settings, {}));
  ASSERT_EQ(deleter.Deleted().size(), 1u);
  EXPECT_EQ(Line(deleter.Deleted()[0].entry), Line(m_entries[4]));
  EXPECT_FALSE(ValueExists(kHKeyLocalMachine, kNotesKey, "CmdFile"));
  ASSERT_EQ(deleter.Failed().size(), 2u);
  for (const CRegCleanupDeleter::FailedItem& failed : deleter.Failed())
    EXPECT_EQ(failed.strError, "Not found by a new scan any more; not deleted") << Line(failed.entry);
  EXPECT_TRUE(HiveSection(kHKeyLocalMachine, "Software\\Apps\\Acme Tool Pro"));
  EXPECT_TRUE(HiveSection(kHKeyCurrentUser, "Software\\Tool Pro"));
}

// The backup holds every key (with what lies below it) and value that is
// deleted, once: imported, it puts the registry back byte for byte. Files
// are not in it; a value of a deleted key is in that key's section.
TEST_F(CRegCleanupDeleterTest, TheBackupPutsTheRegistryBackAsItWas) {
  platform::host::HostRegistry& registry = platform::host::HostDevice::Current()->Registry();
  const std::string before = registry.ExportText();
  platform::TestHooks::SetLocalTime(kBackupTime);
  const std::string taken = "\\Program Files\\Klemmick\\Backup\\Registry-2027-01-02-030405.reg";
  // Takes the name the backup would get at this time, so the deleter has to move on to the one
  // ending in -2.
  Add("Program Files/Klemmick/Backup/Registry-2027-01-02-030405.reg");
  CRegCleanupDeleter deleter;
  ASSERT_TRUE(deleter.Delete(m_entries, m_settings, {}));
  ASSERT_EQ(deleter.Deleted().size(), m_entries.size());
  EXPECT_EQ(deleter.BackupFile(), "\\Program Files\\Klemmick\\Backup\\Registry-2027-01-02-030405-2.reg")
      << "a backup of the same second is kept";
  EXPECT_TRUE(FileExists(taken));

  // The stream below needs a path on the host, which StorePath gives for a file of the simulated
  // device.
  const std::filesystem::path backup =
      m_device.StorePath("Program Files/Klemmick/Backup/Registry-2027-01-02-030405-2.reg");
  std::ifstream in(backup);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string value =
      "[HKEY_LOCAL_MACHINE\\Software\\Apps\\Contoso Notes]\n\"CmdFile\"=\"\\\\Program Files\\\\Notes\\\\notes.exe\"\n\n";
  EXPECT_NE(text.find(value), std::string::npos)
      << "a value alone in its key's section\n" << text;
  // The first and last occurrence coincide when the header is there once. They would also agree if
  // it were missing, but then the comparison after the import would fail, as the empty subkey
  // would not come back.
  EXPECT_EQ(text.find("[HKEY_LOCAL_MACHINE\\Software\\Acme\\Tool Pro\\Cache]"),
            text.rfind("[HKEY_LOCAL_MACHINE\\Software\\Acme\\Tool Pro\\Cache]"))
      << "the subkey is written once, with its parent\n" << text;
  EXPECT_EQ(text.find("Acme Tool Pro.dat]"), std::string::npos) << "files are not in the backup";

  std::string error;
  // The import goes into the registry that has just lost the items, so the backup only has to
  // supply what was deleted and the rest merges with it.
  ASSERT_TRUE(registry.ImportFile(backup.string(), &error)) << error;
  EXPECT_EQ(registry.ExportText(), before);
}

// A backup that cannot be written stops the delete before anything goes;
// the report says why.
TEST_F(CRegCleanupDeleterTest, NothingIsDeletedWithoutABackup) {
  platform::TestHooks::FailRequest("File::Write", platform::kErrorDiskFull);
  CRegCleanupDeleter deleter;
  deleter.SetBackupFile("\\My Documents\\before.reg");
  // False means that the pass never began, which is why both lists stay empty. Failures of single
  // items leave the result true, as the tests above show.
  EXPECT_FALSE(deleter.Delete(m_entries, m_settings, {}));
  EXPECT_TRUE(deleter.Deleted().empty());
  EXPECT_TRUE(deleter.Failed().empty());
  EXPECT_EQ(deleter.BackupError(), platform::ErrorCodeText(platform::kErrorDiskFull));
  EXPECT_TRUE(HiveSection(kHKeyLocalMachine, "Software\\Apps\\Acme Tool Pro"));
  EXPECT_TRUE(ValueExists(kHKeyLocalMachine, kNotesKey, "CmdFile"));
  EXPECT_TRUE(FileExists(kSetupFile));
  // A failed write must not leave a partial file behind that could be taken for a usable backup.
  EXPECT_FALSE(FileExists("\\My Documents\\before.reg"));
  const Rows rows = Texts(CRegCleanupReport::Rows(m_entries, deleter));
  // The backup row follows the three rows of totals, hence index 3.
  EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{
                         "Registry backup", "Could not be written to \\My Documents\\before.reg (" +
                                                platform::ErrorCodeText(platform::kErrorDiskFull) +
                                                "); nothing was deleted"}));
}

}  // namespace
