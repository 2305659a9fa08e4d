// Several programs change one device folder at once: each change lands,
// or its program fails and says so.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"

// Starts several klemmick-cli processes against one device folder and judges them by their exit
// codes, their captured output and what the folder holds afterwards. Programs launches a process
// without waiting for it, so launches made in a row can overlap, and a later Wait collects them.
// Preparation and the closing checks go through RunCli, before a group is launched and after Wait,
// when none of its processes runs any more. Each test works under its own temporary root, which
// also receives the output files.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Programs started together; each one's stdout and stderr go to a file.
class Programs {
 public:
  explicit Programs(fs::path folder) : m_folder(std::move(folder)) {}

  // posix_spawn does not search PATH, so args[0] must be a path to the program. A failed spawn
  // ends only this method, before the process is recorded, so the two lists stay the same length.
  void Start(const std::vector<std::string>& args) {
    const std::string output = (m_folder / ("program" + std::to_string(m_pids.size()) + ".out")).string();
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The order of the two actions matters: stderr is duplicated from the already redirected
    // stdout, so both share one file position and neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    m_pids.push_back(pid);
    m_outputs.push_back(output);
  }

  // Each program's exit code and output, in the order they were started.
  std::vector<std::pair<int, std::string>> Wait() {
    std::vector<std::pair<int, std::string>> results;
    // A process that ends early stays waitable until its turn, so result i belongs to the i-th
    // recorded start. Its output is read only after it has ended; -1 stands for an end by a
    // signal.
    for (size_t i = 0; i < m_pids.size(); ++i) {
      int status = 0;
      waitpid(m_pids[i], &status, 0);
      results.emplace_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1, fatimage::ReadHostFile(m_outputs[i]));
    }
    m_pids.clear();
    m_outputs.clear();
    return results;
  }

 private:
  fs::path m_folder;
  std::vector<pid_t> m_pids;
  std::vector<std::string> m_outputs;
};

class TwoProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's in place, so pattern is the folder's path
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "klemmick-programs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
  }
  void TearDown() override { fs::remove_all(m_root); }

  std::string Quoted(const fs::path& path) const { return "'" + path.string() + "'"; }
  CliResult Run(const fs::path& device, const std::string& command) const {
    return RunCli("--device " + Quoted(device) + " " + command);
  }

  fs::path m_root;
};

TEST_F(TwoProgramsTest, TwentyImportsAtOnceKeepEveryKey) {
  const fs::path device = m_root / "device";
  ASSERT_EQ(RunCli("mkdevice " + Quoted(device)).exitCode, 0);
  constexpr int kImports = 20;
  Programs programs(m_root);
  for (int i = 0; i < kImports; ++i) {
    const fs::path file = m_root / ("key" + std::to_string(i) + ".reg");
    // std::hex comes after the key's number, so key 10 is named Key10 and holds dword:a. The
    // temporary stream closes at the end of the statement, so the file is complete before its
    // import starts.
    std::ofstream(file) << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Import\\Key" << i
                        << "]\n\"Number\"=dword:" << std::hex << i << "\n";
    programs.Start({KLEMMICK_CLI, "--device", device.string(), "reg", "import", file.string()});
  }
  for (const auto& [exitCode, output] : programs.Wait()) EXPECT_EQ(exitCode, 0) << output;
  const std::string hive = fatimage::ReadHostFile(device / "registry" / "HKLM.reg");
  // The closing bracket in the search text keeps Key1 from being found in Key10.
  for (int i = 0; i < kImports; ++i)
    EXPECT_NE(hive.find("[HKEY_LOCAL_MACHINE\\Software\\Import\\Key" + std::to_string(i) + "]"), std::string::npos)
        << "key " << i << " was lost";
}

// The cleanup deletes keys of HKLM while a setting of HKLM changes; both
// land, whichever program writes the hive last.
TEST_F(TwoProgramsTest, ASettingChangedDuringARegistryCleanupStays) {
  const fs::path demo = m_root / "demo";
  ASSERT_EQ(RunCli("mkdevice " + Quoted(demo) + " --demo").exitCode, 0);
  ASSERT_EQ(Run(demo, "boot").exitCode, 0);
  constexpr int kRounds = 6;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path device = m_root / ("round" + std::to_string(round));
    // Each round needs a fresh copy, because the cleanup uses up the keys it is to delete.
    fs::copy(demo, device, fs::copy_options::recursive);
    const std::string value = std::to_string(100 + round);
    Programs programs(m_root);
    programs.Start({KLEMMICK_CLI, "--device", device.string(), "regclean", "delete", "--all", "--yes"});
    programs.Start({KLEMMICK_CLI, "--device", device.string(), "settings", "set", "DFE_MinSize", value});
    const auto results = programs.Wait();
    // The cleanup may end with a code other than 0, as long as it is not 2; the setting must
    // succeed outright.
    EXPECT_NE(results[0].first, 2) << results[0].second;
    EXPECT_EQ(results[1].first, 0) << results[1].second;
    EXPECT_EQ(Run(device, "settings get DFE_MinSize").out, value + "\n") << "round " << round;
    const CliResult left = Run(device, "regclean --json");
    const nlohmann::json entries = nlohmann::json::parse(left.out, nullptr, false)["entries"];
    // The read-only setup file of the demo stays; every key went.
    for (const nlohmann::json& entry : entries) EXPECT_EQ(entry["root"], "") << "round " << round << ": " << entry;
  }
}

// Programs adding rule sets of one name at once: one adds it, the others
// are refused and say so; none writes over another's file.
TEST_F(TwoProgramsTest, RuleSetsOfOneNameAddedAtOnceAreAddedOnce) {
  const fs::path device = m_root / "device";
  ASSERT_EQ(RunCli("mkdevice " + Quoted(device)).exitCode, 0);
  constexpr int kPrograms = 8;
  Programs programs(m_root);
  for (int i = 0; i < kPrograms; ++i)
    programs.Start({KLEMMICK_CLI, "--device", device.string(), "cleanup", "rules", "add", "Scratch", "--start", "\\",
                    "--include-file", "*.x" + std::to_string(i)});
  // Index of the program that succeeded, -1 until one is found; a second success trips the check
  // in the loop.
  int added = -1;
  const auto results = programs.Wait();
  for (int i = 0; i < kPrograms; ++i) {
    if (results[i].first == 0) {
      EXPECT_EQ(added, -1) << "added twice";
      added = i;
      continue;
    }
    EXPECT_EQ(results[i].first, 2);
    EXPECT_NE(results[i].second.find("a rule set named 'Scratch' exists already"), std::string::npos)
        << results[i].second;
  }
  ASSERT_NE(added, -1);
  // Each program brought its own mask, so the stored one shows whose file survived: if program 3
  // reported success, it must be *.x3.
  const nlohmann::json set = nlohmann::json::parse(Run(device, "cleanup rules show Scratch --json").out);
  EXPECT_EQ(set["includeFiles"][0]["strMask"], "*.x" + std::to_string(added));
}

}  // namespace
