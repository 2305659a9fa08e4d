#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/host/description/DeviceFolder.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

namespace {

namespace fs = std::filesystem;
using platform::host::DeviceFolder;
using platform::host::HostDevice;

// The notification and database commands on a fresh demo device.
class SystemToolCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, so the pattern has to be a writable string and holds
    // the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "klemmick-systools-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    ASSERT_EQ(RunCli("mkdevice '" + Device().string() + "' --demo").exitCode, 0);
  }
  void TearDown() override { fs::remove_all(m_root); }

  fs::path Device() const { return m_root / "demo"; }

  CliResult Run(const std::string& command) const { return RunCli("--device '" + Device().string() + "' " + command); }

  // A failed command is reported with EXPECT because ASSERT cannot be used in a function that
  // returns a value. With exceptions switched off, output that is not JSON parses to a discarded
  // value instead of throwing here.
  nlohmann::json Json(const std::string& command) const {
    const CliResult result = Run(command + " --json");
    EXPECT_EQ(result.exitCode, 0) << command;
    return nlohmann::json::parse(result.out, nullptr, false);
  }

  fs::path m_root;
};

// The duplicates are deleted for good: a later run of the program finds
// the queue without them, and the first of each set is kept.
TEST_F(SystemToolCommandsTest, DuplicateNotificationsAreDeletedFromTheStore) {
  const nlohmann::json before = Json("notifications list")["notifications"];
  const nlohmann::json duplicates = Json("notifications duplicates")["notifications"];
  ASSERT_FALSE(duplicates.empty());
  ASSERT_EQ(Run("notifications delete --duplicates --yes").exitCode, 0);

  EXPECT_TRUE(Json("notifications duplicates")["notifications"].empty());
  const nlohmann::json after = Json("notifications list")["notifications"];
  EXPECT_EQ(after.size(), before.size() - duplicates.size());
  for (const nlohmann::json& gone : duplicates)
    for (const nlohmann::json& left : after) EXPECT_NE(left["handle"], gone["handle"]);
}

TEST_F(SystemToolCommandsTest, DeletesNamedHandlesOnlyWhenAllAreListed) {
  const nlohmann::json before = Json("notifications list")["notifications"];
  ASSERT_GE(before.size(), 2u);
  const std::string first = std::to_string(before[0]["handle"].get<uint32_t>());
  for (const std::string& bad : {std::string("zzz"), first + " 0xfffffff0"})
    EXPECT_NE(Run("notifications delete --yes " + bad).exitCode, 0) << bad;
  EXPECT_EQ(Json("notifications list")["notifications"], before) << "nothing was deleted";

  ASSERT_EQ(Run("notifications delete " + first + " --yes").exitCode, 0);
  const nlohmann::json after = Json("notifications list")["notifications"];
  ASSERT_EQ(after.size(), before.size() - 1);
  EXPECT_EQ(after[0], before[1]);
  EXPECT_NE(Run("notifications delete --yes").exitCode, 0) << "a handle or --duplicates is needed";
}

TEST_F(SystemToolCommandsTest, ListsAndShowsTheDemoDatabases) {
  const nlohmann::json databases = Json("db list")["databases"];
  // Stays false both when the database is missing from the list and when it is listed with a
  // record count other than 0.
  bool bEmptyListed = false;
  for (const nlohmann::json& db : databases)
    if (db["name"] == "\\Empty Database") bEmptyListed = db["records"] == 0;
  EXPECT_TRUE(bEmptyListed);

  const nlohmann::json mail = Json("db show PMAILMSGS");
  EXPECT_FALSE(mail["columns"].empty());
  EXPECT_FALSE(mail["records"].empty());
  for (const nlohmann::json& record : mail["records"]) EXPECT_EQ(record.size(), mail["columns"].size());

  // An existing database without records is a success with empty lists, while an unknown name is
  // an error.
  const nlohmann::json empty = Json("db show '\\Empty Database'");
  EXPECT_TRUE(empty["columns"].empty());
  EXPECT_TRUE(empty["records"].empty());
  EXPECT_NE(Run("db show 'No Such Database'").exitCode, 0);
}

// The findings are gone from the hive files when the command ends; a
// finding that could not be deleted makes the command fail. Findings are
// named by what they are: a number names none.
TEST_F(SystemToolCommandsTest, RegistryFindingsAreDeletedFromTheHives) {
  const nlohmann::json found = Json("regclean")["entries"];
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(Run("regclean delete 1 --yes").exitCode, 2);
  EXPECT_EQ(Json("regclean")["entries"], found) << "nothing was deleted";

  const fs::path hive = Device() / DeviceFolder::kRegistryFolder / "HKLM.reg";
  ASSERT_NE(fatimage::ReadHostFile(hive).find("[HKEY_LOCAL_MACHINE\\Software\\Apps\\Litware Reader]"), std::string::npos);
  // A read-only setup file is listed but not deleted: its attribute is
  // never stripped to force the way.
  std::ofstream(Device() / "store-attributes.tsv", std::ios::app) << "Windows/AppMgr/Fabrikam Chess.dat\t0x00000021\n";
  const CliResult deleted = Run("regclean delete --all --yes");
  EXPECT_NE(deleted.exitCode, 0);
  EXPECT_NE(deleted.out.find("Total errors                             1"), std::string::npos) << deleted.out;
  EXPECT_TRUE(fs::exists(Device() / DeviceFolder::kStoreFolder / "Windows" / "AppMgr" / "Fabrikam Chess.dat"));
  EXPECT_EQ(fatimage::ReadHostFile(hive).find("[HKEY_LOCAL_MACHINE\\Software\\Apps\\Litware Reader]"), std::string::npos);
  EXPECT_TRUE(Json("regclean")["entries"].empty());
}

// A finding is named by what it is, as the list prints it: deleting one,
// then another, takes exactly those two, whatever their numbers became.
TEST_F(SystemToolCommandsTest, RegistryFindingsAreDeletedByTheirNames) {
  const nlohmann::json found = Json("regclean")["entries"];
  ASSERT_GE(found.size(), 13u);
  const std::string first = found[0]["name"];
  const std::string thirteenth = found[12]["name"];
  std::string file;
  for (const nlohmann::json& entry : found)
    if (entry["root"] == "") file = entry["path"];
  ASSERT_EQ(file.front(), '\\');
  EXPECT_EQ(Run("regclean delete '" + first + "' --yes").exitCode, 0);
  EXPECT_EQ(Run("regclean delete '" + thirteenth + "' --yes").exitCode, 0);
  // A file as a device path in any of its forms.
  std::string lower = file.substr(1);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  EXPECT_EQ(Run("regclean delete '" + lower + "' --yes").exitCode, 0);
  nlohmann::json expected = nlohmann::json::array();
  for (const nlohmann::json& entry : found)
    if (entry["name"] != first && entry["name"] != thirteenth && entry["path"] != file) expected.push_back(entry);
  EXPECT_EQ(Json("regclean")["entries"], expected);

  const CliResult again =
      RunCli("--device '" + Device().string() + "' regclean delete '" + first + "' --yes", true);
  EXPECT_EQ(again.exitCode, 2);
  EXPECT_NE(again.out.find("there is no finding '" + first + "' now"), std::string::npos) << again.out;
  EXPECT_EQ(Json("regclean")["entries"], expected) << "nothing was deleted";
}

// Everything a scan finds on the demo device is deleted after a backup,
// which the report names: importing it puts the registry back byte for
// byte. The first export follows a run of the program, which writes its
// settings back.
TEST_F(SystemToolCommandsTest, TheRegistryBackupPutsTheDemoRegistryBack) {
  ASSERT_FALSE(Json("regclean")["entries"].empty());
  const fs::path first = m_root / "first.reg";
  const fs::path again = m_root / "again.reg";
  ASSERT_EQ(Run("reg export '" + first.string() + "'").exitCode, 0);
  const nlohmann::json deleted = Json("regclean delete --all --yes");
  const std::string backup = deleted["backup"];
  ASSERT_EQ(backup.rfind("\\Program Files\\Klemmick\\Backup\\Registry-", 0), 0u) << backup;
  bool bNamed = false;
  for (const nlohmann::json& row : deleted["report"])
    bNamed |= row["label"] == "Registry backup" && row["value"] == backup;
  EXPECT_TRUE(bNamed) << deleted.dump();
  ASSERT_TRUE(Json("regclean")["entries"].empty());
  ASSERT_NE(fatimage::ReadHostFile(first), fatimage::ReadHostFile(Device() / DeviceFolder::kRegistryFolder / "HKLM.reg"));

  std::string host = backup.substr(1);
  std::replace(host.begin(), host.end(), '\\', '/');
  ASSERT_EQ(Run("reg import '" + (Device() / DeviceFolder::kStoreFolder / host).string() + "'").exitCode, 0);
  ASSERT_EQ(Run("reg export '" + again.string() + "'").exitCode, 0);
  EXPECT_EQ(fatimage::ReadHostFile(again), fatimage::ReadHostFile(first));
}

// --backup puts the backup elsewhere; one that cannot be written stops the
// delete before anything goes.
TEST_F(SystemToolCommandsTest, TheBackupGoesWhereItIsToldOrNothingIsDeleted) {
  const nlohmann::json found = Json("regclean")["entries"];
  const std::string first = found[0]["name"];
  const CliResult refused = RunCli(
      "--device '" + Device().string() + "' regclean delete --all --yes --backup '\\No Such Folder\\x.reg'", true);
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.out.find("the registry backup could not be written to \"\\No Such Folder\\x.reg\""),
            std::string::npos)
      << refused.out;
  EXPECT_EQ(Json("regclean")["entries"], found) << "nothing was deleted";

  ASSERT_EQ(Run("regclean delete '" + first + "' --yes --backup 'My Documents/before.reg'").exitCode, 0);
  const std::string text = fatimage::ReadHostFile(Device() / DeviceFolder::kStoreFolder / "My Documents" / "before.reg");
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n\n" + first + "\n", 0), 0u) << text;
}

// Damaged store files: every command fails and leaves the file as it was.
TEST_F(SystemToolCommandsTest, DamagedStoresFailAndStayUnchanged) {
  std::string random(8192, '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 2654435761u) >> 13);
  struct Case {
    const char* pchFile;
    const char* pchCommand;
  };
  const Case cases[] = {
      {DeviceFolder::kNotificationFile, "notifications list"},
      {DeviceFolder::kNotificationFile, "notifications duplicates"},
      {DeviceFolder::kNotificationFile, "notifications delete --duplicates --yes"},
      {DeviceFolder::kDatabaseFile, "db list"},
      {DeviceFolder::kDatabaseFile, "db show pmailMsgs"},
  };
  for (const Case& c : cases) {
    const fs::path file = Device() / c.pchFile;
    const std::string good = fatimage::ReadHostFile(file);
    for (const std::string& damaged : {random, good.substr(0, good.size() / 3)}) {
      std::ofstream(file, std::ios::binary | std::ios::trunc) << damaged;
      EXPECT_NE(Run(c.pchCommand).exitCode, 0) << c.pchCommand;
      EXPECT_EQ(fatimage::ReadHostFile(file), damaged) << c.pchCommand;
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << good;
  }
}

}  // namespace
