// The finders' commands on a tree this project did not make (a copy of
// part of the host's documentation folder) against fdupes and find, and
// the duplicate deletion, the shortcut fix and the shortcut deletion.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Left unquoted in the cp command so that the shell expands the pattern.
constexpr const char* kForeignTree = "/usr/share/doc/lib[a-h]*";
// Turns every skip filter off, so the finders look at the same files as fdupes and find. The
// leading blank lets it be appended to a command.
constexpr const char* kNoSkips =
    " --skip-hidden 0 --skip-readonly 0 --skip-system 0 --skip-rom 0 --skip-ram 0 --skip-storage 0";

// The device is made without --demo, and the tests put their files straight into its store folder
// on the host, which is the root "\" of the device's paths.
class FinderCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "klemmick-finders-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    ASSERT_EQ(RunCli("mkdevice " + Quoted(m_root / "dev")).exitCode, 0);
  }
  void TearDown() override { fs::remove_all(m_root); }

  static std::string Quoted(const fs::path& path) { return fatimage::Quote(path.string()); }
  // The path must be relative: joined with one that starts with "/", fs::path would drop the
  // device folder.
  fs::path Store(const std::string& relative) const { return m_root / "dev" / "store" / relative; }

  // A copy of a tree the project did not make, as regular files only.
  void CopyForeignTree() {
    fs::create_directories(Store("docs"));
    // -L copies what a link points to, and the find after it removes whatever is still neither
    // file nor folder, so both sides count regular files only.
    fatimage::Run("cp -rL " + std::string(kForeignTree) + " " + Quoted(Store("docs")));
    fatimage::Run("find " + Quoted(Store("docs")) + " ! -type f ! -type d -delete");
  }

  json Cli(const std::string& command) {
    const CliResult result = RunCli("--device " + Quoted(m_root / "dev") + " " + command);
    EXPECT_EQ(result.exitCode, 0) << command;
    // A failed command gives a null value instead of parsing output that may not be JSON.
    return result.exitCode == 0 ? json::parse(result.out) : json();
  }

  // Host to device: <root>/dev/store/docs/a.txt becomes "\docs\a.txt", the form the commands
  // print, so both sides can be compared as strings.
  std::string DevicePath(const std::string& host) const {
    std::string path = "\\" + fs::relative(host, Store("")).generic_string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }

  fs::path HostOf(std::string devicePath) const {
    std::replace(devicePath.begin(), devicePath.end(), '\\', '/');
    // The reverse of DevicePath. The leading backslash must be there to be cut off; left in, it
    // would make the path absolute and lead out of the store.
    return Store(devicePath.substr(1));
  }

  // "size path" lines of find below a host folder.
  std::vector<std::pair<uint64_t, std::string>> FindFiles(const fs::path& host) {
    std::vector<std::pair<uint64_t, std::string>> files;
    std::istringstream lines(fatimage::Run("find " + Quoted(host) + " -type f -printf '%s %p\\n'").output);
    for (std::string line; std::getline(lines, line);) {
      // Only the first blank separates size from path, so names with blanks stay whole.
      const size_t space = line.find(' ');
      files.emplace_back(std::stoull(line.substr(0, space)), DevicePath(line.substr(space + 1)));
    }
    return files;
  }

  fs::path m_root;
};

TEST_F(FinderCommandsTest, DuplicatesAgreeWithFdupes) {
  CopyForeignTree();
  // The options match fdupes -n: files of at least one byte, grouped by content and whatever their
  // names.
  const json found = Cli("duplicates '\\docs' --json --min-size 1 --crc 1 --match-names 0" + std::string(kNoSkips));
  // Sets of sets, since neither the order of the groups nor that of the files within one has to
  // agree.
  std::set<std::set<std::string>> groups;
  for (const json& group : found["groups"]) {
    std::set<std::string> files;
    for (const json& file : group["files"]) files.insert(file.get<std::string>());
    groups.insert(files);
    EXPECT_EQ(fs::file_size(HostOf(group["files"][0])), group["size"].get<uint64_t>());
  }
  std::set<std::set<std::string>> expected;
  std::set<std::string> group;
  // fdupes separates groups by a blank line. The added newline closes the last group if the output
  // doesn't; a surplus blank line meets an empty group and is skipped.
  std::istringstream lines(fatimage::Run("fdupes -r -q -n " + Quoted(Store("docs"))).output + "\n");
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) {
      group.insert(DevicePath(line));
    } else if (!group.empty()) {
      expected.insert(group);
      group.clear();
    }
  }
  // Guards against a host without the documentation tree, where two empty results would agree.
  EXPECT_GT(expected.size(), 5u);
  EXPECT_EQ(groups, expected);
  // One file of each group is its master and not a duplicate: a group of three adds 2.
  EXPECT_EQ(found["duplicates"].get<size_t>(), [&] {
    size_t n = 0;
    for (const auto& g : expected) n += g.size() - 1;
    return n;
  }());
}

TEST_F(FinderCommandsTest, LargeFilesAndFoldersAgreeWithFind) {
  CopyForeignTree();
  // The count is far above what the tree should hold; the ASSERT on the sizes below fails if the
  // list was cut after all.
  const json files = Cli("large-files '\\docs' --json --count 100000" + std::string(kNoSkips));
  auto expected = FindFiles(Store("docs"));
  // Sorted by size alone, so files of equal size may stand in another order than in the listing.
  // The loop therefore compares only sizes by position, and the multisets compare the paths.
  std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  ASSERT_EQ(files["files"].size(), expected.size());
  std::multiset<std::pair<uint64_t, std::string>> listed;
  for (size_t i = 0; i < expected.size(); ++i) {
    const json& file = files["files"][i];
    EXPECT_EQ(file["size"].get<uint64_t>(), expected[i].first) << i;
    EXPECT_EQ(file["sizeOnDisk"], file["size"]);
    listed.emplace(file["size"].get<uint64_t>(), file["path"].get<std::string>());
  }
  const std::multiset<std::pair<uint64_t, std::string>> all(expected.begin(), expected.end());
  EXPECT_EQ(listed, all);

  const json folders = Cli("large-folders '\\docs' --json --count 3" + std::string(kNoSkips));
  ASSERT_EQ(folders["folders"].size(), 3u);
  for (const json& folder : folders["folders"]) {
    const fs::path host = HostOf(folder["path"]);
    uint64_t qwSize = 0;
    const auto below = FindFiles(host);
    // A folder's size is that of all files below it at any depth, not only those directly in it.
    for (const auto& file : below) qwSize += file.first;
    EXPECT_EQ(folder["size"].get<uint64_t>(), qwSize);
    EXPECT_EQ(folder["files"].get<size_t>(), below.size());
    // -mindepth 1 leaves the folder itself out of its count of subfolders.
    EXPECT_EQ(folder["folders"].get<size_t>(),
              std::stoul(fatimage::Run("find " + Quoted(host) + " -mindepth 1 -type d | wc -l").output));
  }
  const uint64_t qwLargest = folders["folders"][0]["size"].get<uint64_t>();
  EXPECT_GE(qwLargest, folders["folders"][1]["size"].get<uint64_t>());
}

// Without the CRC, files of one size form a group; the delete still
// compares bytes and keeps the one that differs from its master.
TEST_F(FinderCommandsTest, DeleteKeepsEachMasterAndWhatDiffersFromIt) {
  fs::create_directories(Store("t/a"));
  fs::create_directories(Store("t/b"));
  for (const char* name : {"t/a/one.txt", "t/b/two.txt", "t/b/three.txt"}) std::ofstream(Store(name)) << "same text";
  // "different" has nine bytes, just like "same text", so without the CRC all four files fall into
  // one group.
  std::ofstream(Store("t/b/other.txt")) << "different";
  const CliResult result =
      RunCli("--device " + Quoted(m_root / "dev") + " duplicates '\\t' --json --crc 0 --min-size 1 delete --all --yes");
  EXPECT_EQ(result.exitCode, 3) << "a file that differs from its master is not deleted";
  const json deleted = json::parse(result.out);
  ASSERT_EQ(deleted["groups"].size(), 1u);
  EXPECT_EQ(deleted["groups"][0]["files"].size(), 4u);
  EXPECT_EQ(deleted["deleted"].size(), 2u);
  // Two of the three equal files go, 2 * 9 = 18 bytes; the master and other.txt remain.
  EXPECT_EQ(deleted["bytesReclaimed"].get<uint64_t>(), 18u);
  EXPECT_TRUE(fs::exists(HostOf(deleted["groups"][0]["files"][0])));
  EXPECT_TRUE(fs::exists(Store("t/b/other.txt")));
  EXPECT_EQ(FindFiles(Store("t")).size(), 2u);
  // Sizes alone grouped it: it never equalled its master.
  std::ofstream(Store("t/b/two.txt")) << "same text";
  // The same delete as text, with stderr captured for the reason it gives; here the options follow
  // the word delete instead of preceding it.
  const CliResult told =
      RunCli("--device " + Quoted(m_root / "dev") + " duplicates '\\t' delete --all --crc 0 --min-size 1 --yes", true);
  EXPECT_NE(told.out.find("\"\\t\\b\\other.txt\" does not hold the same bytes as \"\\t\\a\\one.txt\", not deleted"),
            std::string::npos)
      << told.out;
}

// A duplicate is named as the scan lists it, in any spelling of its path;
// a master and a file the scan does not list as a duplicate are refused,
// and then nothing is deleted.
TEST_F(FinderCommandsTest, DeleteTakesTheNamedDuplicatesOnly) {
  fs::create_directories(Store("t/a"));
  fs::create_directories(Store("t/b"));
  for (const char* name : {"t/a/one.txt", "t/b/two.txt", "t/b/three.txt"}) std::ofstream(Store(name)) << "same text";
  std::ofstream(Store("t/b/other.txt")) << "different";
  // With the CRC on, other.txt is in no group although its size fits, which makes it the unlisted
  // file refused below.
  const std::string scan = "duplicates '\\t' --min-size 1 --crc 1";
  const json files = Cli(scan + " --json")["groups"][0]["files"];
  ASSERT_EQ(files.size(), 3u);
  const std::string master = files[0];
  const std::string duplicate = files[1];
  const std::string duplicates = "--device " + Quoted(m_root / "dev") + " " + scan + " delete --yes ";
  // The last case names a real duplicate next to a file that doesn't exist: all names are checked
  // before the first delete, so the duplicate must survive too.
  for (const std::string& refused : {"'" + master + "'", std::string("'\\t\\b\\other.txt'"),
                                     "'" + duplicate + "' '\\t\\b\\none.txt'"})
    EXPECT_EQ(RunCli(duplicates + refused).exitCode, 2) << refused;
  EXPECT_EQ(FindFiles(Store("t")).size(), 4u);

  // Changes the leading backslash, the case and the separators at once: "\t\b\two.txt" would
  // become "T/B/TWO.TXT".
  std::string spelt = duplicate.substr(1);
  std::transform(spelt.begin(), spelt.end(), spelt.begin(), [](unsigned char c) { return std::toupper(c); });
  std::replace(spelt.begin(), spelt.end(), '\\', '/');
  const CliResult deleted = RunCli(duplicates + "'" + spelt + "'");
  EXPECT_EQ(deleted.exitCode, 0);
  EXPECT_NE(deleted.out.find("Number of duplicates deleted             1"), std::string::npos) << deleted.out;
  EXPECT_FALSE(fs::exists(HostOf(duplicate)));
  EXPECT_EQ(FindFiles(Store("t")).size(), 3u);
}

TEST_F(FinderCommandsTest, ShortcutsListFixAndDelete) {
  fs::create_directories(Store("Program Files/My App"));
  fs::create_directories(Store("t"));
  std::ofstream(Store("Program Files/My App/app.exe")) << "program";
  // Without quotes the target ends at the first blank, "\Program", which doesn't exist. It can be
  // fixed because the whole text names the app.exe written above; gone.lnk is quoted properly but
  // its target is missing.
  std::ofstream(Store("t/cut.lnk")) << "29#\\Program Files\\My App\\app.exe";
  std::ofstream(Store("t/gone.lnk")) << "20#\"\\Program Files\\gone.exe\"";
  std::ofstream(Store("t/good.lnk")) << "32#\"\\Program Files\\My App\\app.exe\"";
  const json found = Cli("shortcuts '\\t' --json");
  // In the raw string "\\" is JSON's own escape for one backslash. Comparing whole values also
  // fails on an extra key, another order of the shortcuts or a listed good.lnk.
  const json expected = json::parse(R"({"shortcuts": [
      {"path": "\\t\\cut.lnk", "issue": 3, "target": "\\Program", "fixable": true},
      {"path": "\\t\\gone.lnk", "issue": 3, "target": "\\Program Files\\gone.exe", "fixable": false}]})");
  EXPECT_EQ(found, expected);

  const std::string device = "--device " + Quoted(m_root / "dev") + " ";
  EXPECT_EQ(RunCli(device + "shortcuts fix '\\t\\cut.lnk'").exitCode, 0);
  EXPECT_NE(RunCli(device + "shortcuts fix '\\t\\gone.lnk'").exitCode, 0);
  EXPECT_NE(RunCli(device + "shortcuts delete '\\t\\good.lnk' --yes").exitCode, 0) << "a valid shortcut stays";
  // With a folder before delete, only shortcuts listed for that folder can be named, and a valid
  // one isn't listed.
  EXPECT_EQ(RunCli(device + "shortcuts '\\t' delete '\\t\\good.lnk' --yes").exitCode, 2) << "not listed";
  EXPECT_EQ(RunCli(device + "shortcuts delete '\\t\\gone.lnk' --yes").exitCode, 0);
  EXPECT_FALSE(fs::exists(Store("t/gone.lnk")));
  // Empty because cut.lnk was repaired and gone.lnk deleted; good.lnk is still there but has no
  // issue.
  EXPECT_EQ(Cli("shortcuts '\\t' --json"), json::parse(R"({"shortcuts": []})"));
}

}  // namespace
