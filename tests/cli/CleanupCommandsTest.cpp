// klemmick-cli cleanup on copies of the demo device: tokens, rule sets,
// scans that change nothing and deletes of exactly the chosen items.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

namespace {

namespace fs = std::filesystem;

// Runs each cleanup command as its own program run and checks the exit code, the output and the
// files in the device folder. The suite builds one demo device, and each test works on a copy of
// it, so deletes and renames in one test do not reach another. Snapshots from StoreFiles, taken
// before and after a command, show what it changed. Names and paths go through Quoted, which adds
// single quotes and escapes nothing, so the text itself must not contain one.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class CleanupCommandsTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. The demo lies one level below the temporary folder, which
  // leaves room for the tests' copies beside it and lets TearDownTestSuite remove everything
  // through parent_path().
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "klemmick-cleanup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    s_demo = fs::path(pattern) / "demo";
    ASSERT_EQ(RunCli("mkdevice " + Quoted(s_demo.string()) + " --demo").exitCode, 0);
  }
  static void TearDownTestSuite() { fs::remove_all(s_demo.parent_path()); }

  // The copy is named after the running test, which is unique within the suite. Without the
  // recursive option fs::copy would leave out the contents of subfolders.
  void SetUp() override {
    m_device = s_demo.parent_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::copy(s_demo, m_device, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(m_device); }

  // Error output is not asked for here, so a test that looks for an error message calls RunCli
  // itself with true as the second argument.
  CliResult Cleanup(const std::string& arguments) const {
    return RunCli("--device " + Quoted(m_device.string()) + " cleanup " + arguments);
  }
  fs::path Store(const std::string& relative) const { return m_device / "store" / relative; }

  // The object store and its attribute table, file by file, without the
  // log every command appends to.
  std::map<std::string, std::string> StoreFiles() const {
    // Keys are relative to the device folder, such as "store/Temp/setup.log". Folders get a fixed
    // text as their content, so an empty folder that appears or vanishes also shows up in a
    // comparison.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(m_device / "store"))
      if (entry.path().filename() != "Klemmick.log")
        files[fs::relative(entry.path(), m_device).string()] = entry.is_directory() ? "<folder>" : fatimage::ReadHostFile(entry.path());
    // The attribute table lies beside the store folder, where the loop does not reach it.
    files["store-attributes.tsv"] = fatimage::ReadHostFile(m_device / "store-attributes.tsv");
    return files;
  }

  static fs::path s_demo;
  fs::path m_device;
};

// A static member that is not inline needs this one definition outside the class.
fs::path CleanupCommandsTest::s_demo;

TEST_F(CleanupCommandsTest, ExpandResolvesEveryTokenOrRefusesItClearly) {
  // Most tokens bring their own leading backslash, but the card tokens do not: "\%CARD1%\DCIM"
  // becomes "\Storage Card\DCIM". In a registry token the last part is the value's name, here
  // InstallDir, and the part before it is the key.
  const std::map<std::string, std::string> expected = {
      {"%WINDOWS%\\Temp", "\\Windows\\Temp"},
      {"%MY_DOCS%", "\\My Documents"},
      {"%PROG_FILES%", "\\Program Files"},
      {"%IE_CACHE%", "\\Windows\\Temporary Internet Files"},
      {"%IE_HISTORY%", "\\Windows\\History"},
      {"%IE_COOKIES%", "\\Windows\\Cookies"},
      {"%AVANTGO_CACHE%", "\\Windows\\AvantGo"},
      {"\\%CARD1%\\DCIM", "\\Storage Card\\DCIM"},
      {"\\%CARD2%", "\\Storage Card2"},
      {"\\%CARD3%", "\\Storage Card3"},
      {"\\%CARD4%", "\\Storage Card4"},
      {"%HKLM\\Software\\Apps\\Contoso Notes\\InstallDir%\\x", "\\Program Files\\Notes\\x"},
      {"\\no tokens", "\\no tokens"},
  };
  for (const auto& [text, path] : expected) {
    const CliResult result = Cleanup("expand " + Quoted(text));
    EXPECT_EQ(result.exitCode, 0) << text;
    EXPECT_EQ(result.out, path + "\n") << text;
  }
  // A refusal must print nothing to standard output, so a caller reading the path never gets a
  // partly expanded one. The third text has a percent sign without a partner.
  for (const char* text : {"%NETFRONT_CACHE%\\x", "%UNKNOWN%", "\\Temp%", "%HKLM\\Software\\Missing\\Value%"}) {
    const CliResult result = Cleanup("expand " + Quoted(text));
    EXPECT_EQ(result.exitCode, 2) << text;
    EXPECT_EQ(result.out, "") << text;
  }
}

TEST_F(CleanupCommandsTest, RuleSetsAreAddedShownChangedAndDeleted) {
  // The maximum size is above 4294967295, so it comes back unchanged below only if it is kept in
  // more than 32 bits.
  ASSERT_EQ(Cleanup("rules add 'Old/notes' --start '\\My Documents' --include-file '*.bak' --exclude-file 'keep*' "
                    "--include-folder '\\My Documents\\Drafts' --exclude-folder '%MY_DOCS%\\Personal' --recurse 0 "
                    "--min-size 1 --max-size 5000000000")
                .exitCode,
            0);
  EXPECT_EQ(Cleanup("rules add 'Old/notes' --start '\\'").exitCode, 2) << "names are unique";
  // None of the refused commands may leave a rule set X behind; the count of four sets further
  // down would show it.
  EXPECT_EQ(Cleanup("rules add X --start '\\' --min-size 9 --max-size 8").exitCode, 2);
  EXPECT_EQ(Cleanup("rules add X --start '\\' --include-file ''").exitCode, 2);
  EXPECT_EQ(Cleanup("rules add X --start '\\' --recurse 2").exitCode, 2);

  const nlohmann::json set = nlohmann::json::parse(Cleanup("rules show 'Old/notes' --json").out);
  // The slash cannot be part of a file name, so the file has an underscore in its place while the
  // set keeps its name.
  EXPECT_EQ(set["file"], "Old_notes");
  EXPECT_EQ(set["includeSubfolders"], false);
  EXPECT_EQ(set["flags"], 0x30);
  EXPECT_EQ(set["maxSize"], 5000000000ull);
  EXPECT_EQ(set["includeFolders"][0]["bIncludeFilesInSubfolders"], true);
  // The folder was given as "%MY_DOCS%\Personal"; the output has the token resolved.
  EXPECT_EQ(set["excludeFolders"][0]["strExpandedPath"], "\\My Documents\\Personal");
  EXPECT_EQ(set["excludeFiles"][0]["strMask"], "keep*");

  // A rule set can be named by its file, as here, or by its own name, as in the rename that
  // follows.
  EXPECT_EQ(Cleanup("rules disable Old_notes").exitCode, 0);
  EXPECT_EQ(Cleanup("rules rename 'Old/notes' 'Backups'").exitCode, 0);
  const nlohmann::json list = nlohmann::json::parse(Cleanup("rules list --json").out);
  // The three shipped sets and the renamed one. Its disabled state must outlast the rename, and
  // the file under the old name must be gone.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]["strName"], "Backups");
  EXPECT_EQ(list[0]["bEnabled"], false);
  EXPECT_FALSE(fs::exists(Store("Program Files/Klemmick/FSCRules/Old_notes.fsc")));
  EXPECT_EQ(Cleanup("rules delete Backups").exitCode, 2) << "not without --yes";
  // Deletes two sets in one command, which also proves that the refused delete before it left
  // Backups in place.
  EXPECT_EQ(Cleanup("rules delete Backups 'Empty folders' --yes").exitCode, 0);
  EXPECT_EQ(Cleanup("rules show Backups").exitCode, 2);
  EXPECT_EQ(Cleanup("rules show 'Empty folders'").exitCode, 2);
}

// Rule sets whose files differ only in case are two rule sets: both are
// listed, a rename of one never writes the other's file, and no rule set
// is added or renamed onto a name another holds in any case.
TEST_F(CleanupCommandsTest, RuleSetNamesAndFilesAreKeptApartInEveryCase) {
  const fs::path rules = Store("Program Files/Klemmick/FSCRules");
  ASSERT_EQ(Cleanup("rules add keep --start '\\' --include-file '*.bak'").exitCode, 0);
  ASSERT_EQ(Cleanup("rules add Other --start '\\' --include-file '*.old'").exitCode, 0);
  // Renames the file on the host behind the program's back. The set inside is still called Other,
  // so KEEP.fsc now holds Other next to keep.fsc with keep. This needs a host file system that
  // tells case apart.
  fs::rename(rules / "Other.fsc", rules / "KEEP.fsc");
  const std::string other = fatimage::ReadHostFile(rules / "KEEP.fsc");
  // Gives each set as "file=name", sorted by bytes, so capitals come before small letters:
  // "KEEP=Other" precedes "keep=keep". The expected list has to be written in that order.
  const auto listed = [&] {
    std::vector<std::string> sets;
    for (const nlohmann::json& e : nlohmann::json::parse(Cleanup("rules list --json").out))
      sets.push_back(e["strFile"].get<std::string>() + "=" + e["strName"].get<std::string>());
    std::sort(sets.begin(), sets.end());
    return sets;
  };
  std::vector<std::string> expected = {"Browser caches=Browser caches", "Empty folders=Empty folders", "KEEP=Other",
                                       "Temporary files=Temporary files", "keep=keep"};
  EXPECT_EQ(listed(), expected);

  // Only the case of the set's own name changes, which is allowed, but the matching file name
  // KEEP.fsc belongs to Other. The set must therefore stay in keep.fsc, and "keep=KEEP" still
  // sorts last.
  EXPECT_EQ(Cleanup("rules rename keep KEEP").exitCode, 0);
  EXPECT_EQ(fatimage::ReadHostFile(rules / "KEEP.fsc"), other) << "the other rule set's file was written";
  expected.back() = "keep=KEEP";
  EXPECT_EQ(listed(), expected);

  // The name clashes with Other although the case differs. The message names KEEP.fsc because the
  // file's name does not reveal which set it holds.
  const CliResult added = RunCli("--device " + Quoted(m_device.string()) + " cleanup rules add OTHER --start '\\'", true);
  EXPECT_EQ(added.exitCode, 2);
  EXPECT_NE(added.out.find("a rule set named 'OTHER' exists already (KEEP.fsc)"), std::string::npos) << added.out;
  EXPECT_EQ(Cleanup("rules rename KEEP 'temporary FILES'").exitCode, 2);
  EXPECT_EQ(listed(), expected);
}

TEST_F(CleanupCommandsTest, ScanListsWhatTheEnabledSetsSelectAndChangesNothing) {
  // The browser's cookies and history are collected only once the owner asks for them.
  EXPECT_NE(Cleanup("rules list").out.find("disabled Browser caches"), std::string::npos);
  // Comes before the snapshot, so that whatever enabling writes is not counted against the scan.
  ASSERT_EQ(Cleanup("rules enable 'Browser caches'").exitCode, 0);
  const auto before = StoreFiles();
  const nlohmann::json scan = nlohmann::json::parse(Cleanup("scan --json").out);
  EXPECT_EQ(StoreFiles(), before);
  std::map<std::string, nlohmann::json> items;
  uint64_t bytes = 0;
  for (const nlohmann::json& item : scan["items"]) {
    items[item["path"]] = item;
    bytes += item["size"].get<uint64_t>();
  }
  // The cleanup candidates the demo device plants, and why the shipped sets take them.
  const std::map<std::string, std::string> planted = {
      {"\\Temp\\setup.log", "Temporary files:Include folder item"},
      {"\\Temp\\~wrd0001.tmp", "Temporary files:Include folder item"},
      {"\\My Documents\\Notes\\draft.tmp", "Temporary files:Include file"},
      {"\\Program Files\\Notes\\install.log", "Temporary files:Include file"},
      {"\\Windows\\Temporary Internet Files\\Content.IE5\\K3J2H1G0\\index[1].htm",
       "Browser caches:Include folder item"},
      {"\\Windows\\Cookies\\pat@contoso[1].txt", "Browser caches:Include folder item"},
      {"\\Windows\\History\\History.IE5\\index.dat", "Browser caches:Include folder item"},
      {"\\My Documents\\Empty Folder", "Empty folders:Sub folder"},
      {"\\Temp\\Empty", "Empty folders:Sub folder"},
  };
  // The planted items must be among the results, but the scan may list others too. Each reason
  // reads "rule set:why", and the two planted folders are those taken by "Empty folders".
  for (const auto& [path, reasons] : planted) {
    ASSERT_TRUE(items.count(path)) << path;
    EXPECT_EQ(items[path]["reasons"], reasons) << path;
    EXPECT_EQ(items[path]["folder"], reasons.starts_with("Empty")) << path;
  }
  EXPECT_EQ(scan["bytes"], bytes);
  // The items are keyed by path, so a path listed twice would make the map smaller than the two
  // counts together and fail here.
  EXPECT_EQ(scan["files"].get<size_t>() + scan["folders"].get<size_t>(), items.size());

  const nlohmann::json empty = nlohmann::json::parse(Cleanup("scan --set 'Empty folders' --json").out);
  for (const nlohmann::json& item : empty["items"]) EXPECT_EQ(item["folder"], true) << item["path"];
  EXPECT_EQ(Cleanup("scan --set Nothing").exitCode, 2);
}

TEST_F(CleanupCommandsTest, DeleteRemovesExactlyTheChosenItems) {
  const auto before = StoreFiles();
  // Three refusals: no confirmation, a file no enabled set selects, and a file selected only by a
  // set other than the one given. The snapshot after them must be unchanged.
  EXPECT_EQ(Cleanup("delete '\\Temp\\setup.log'").exitCode, 2) << "not without --yes";
  EXPECT_EQ(Cleanup("delete '\\My Documents\\Personal\\letter.txt' --yes").exitCode, 2) << "not selected";
  EXPECT_EQ(Cleanup("delete '\\Temp\\setup.log' --set 'Empty folders' --yes").exitCode, 2) << "not by that set";
  EXPECT_EQ(StoreFiles(), before);

  // The path is matched without its leading backslash, with a forward slash and in another case,
  // and still finds "\Temp\setup.log".
  const CliResult one = Cleanup("delete 'temp/SETUP.log' --yes");
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_NE(one.out.find("  File: \"setup.log\" (0.01 KB)"), std::string::npos) << one.out;
  auto expected = before;
  expected.erase("store/Temp/setup.log");
  auto after = StoreFiles();
  // The attribute table is dropped from both sides, so this comparison covers the store's files
  // and folders alone: setup.log must be the one difference.
  after.erase("store-attributes.tsv");
  expected.erase("store-attributes.tsv");
  EXPECT_EQ(after, expected);

  const nlohmann::json scan = nlohmann::json::parse(Cleanup("scan --json").out);
  EXPECT_EQ(Cleanup("delete --all --yes").exitCode, 0);
  for (const nlohmann::json& item : scan["items"])
    EXPECT_FALSE(fs::exists(m_device / "store" / item["path"].get<std::string>().substr(1))) << item["path"];
  // A second scan must find nothing, so the deletes may not leave behind a new candidate, such as
  // a folder they emptied that "Empty folders" would take.
  EXPECT_TRUE(nlohmann::json::parse(Cleanup("scan --json").out)["items"].empty());
}

// Compares three copies of each shipped rule set byte by byte: the one in the source tree, the one
// the script makes with this build's program, and the one on a new demo device. A change to the
// rule file format therefore means making the shipped files again.
TEST_F(CleanupCommandsTest, ShippedRuleSetsAreWhatTheCommandsMake) {
  const fs::path made = m_device / "made";
  const std::string script = std::string(KLEMMICK_SOURCE_DIR) + "/resources/device/make-rule-sets.sh";
  const std::string command = "KLEMMICK_CLI=" + Quoted(KLEMMICK_CLI) + " " + Quoted(script) + " " + Quoted(made.string());
  ASSERT_EQ(std::system(command.c_str()), 0);
  const fs::path shipped = fs::path(KLEMMICK_SOURCE_DIR) / "resources/device/FSCRules";
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(shipped)) {
    ++count;
    EXPECT_EQ(fatimage::ReadHostFile(entry.path()), fatimage::ReadHostFile(made / entry.path().filename())) << entry.path();
    EXPECT_EQ(fatimage::ReadHostFile(entry.path()), fatimage::ReadHostFile(Store("Program Files/Klemmick/FSCRules") / entry.path().filename()))
        << "a new device ships " << entry.path().filename();
  }
  // Without the count, an empty folder would pass with nothing compared. Shipping another set
  // means changing this number and the set lists expected in the tests above.
  EXPECT_EQ(count, 3u);
}

}  // namespace
