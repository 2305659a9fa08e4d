#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "installer/desktop/CDesktop.h"
#include "installer/desktop/DesktopKeys.h"
#include "installer/desktop/RegValues.h"
#include "platform/ErrorCodes.h"
#include "platform/Registry.h"

extern char** environ;

namespace fs = std::filesystem;

inline std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A program run to its end with an argument list, its output kept.
struct ProgramResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs argv[0] with the environment plus the "NAME=value" entries of env.
inline ProgramResult RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                const fs::path& outputFolder) {
  std::vector<std::string> environment(env);
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  auto pointers = [](std::vector<std::string>& strings) {
    std::vector<char*> list;
    for (std::string& s : strings) list.push_back(s.data());
    list.push_back(nullptr);
    return list;
  };
  std::vector<std::string> args(argv);
  std::vector<char*> argPointers = pointers(args);
  std::vector<char*> envPointers = pointers(environment);
  const fs::path out = outputFolder / "program.out";
  const fs::path err = outputFolder / "program.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ProgramResult result;
  const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadHostFile(out);
  result.err = ReadHostFile(err);
  return result;
}

// Waits for a process this test started or adopted; its exit code.
inline int WaitForProcess(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A desktop in a temporary folder, open while the object lives.
class TestDesktop {
 public:
  TestDesktop() {
    std::string pattern = (fs::temp_directory_path() / "klemmick-desktop-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    m_root = pattern;
    Reopen();
  }
  ~TestDesktop() {
    m_desktop.reset();
    fs::remove_all(m_root);
  }

  // The temporary folder; the desktop is its folder "desktop".
  const fs::path& Root() const { return m_root; }
  std::string Folder() const { return (m_root / "desktop").string(); }
  CDesktop& Desktop() { return *m_desktop; }
  // The environment entry that sends a program to this desktop.
  std::string Environment() const { return std::string(CDesktop::kFolderVariable) + "=" + Folder(); }

  // Opens the desktop afresh, reading what other programs wrote.
  void Reopen() {
    std::string error;
    m_desktop = CDesktop::Open(Folder(), &error);
    ASSERT_TRUE(m_desktop) << error;
  }

  // The application manager's "App Paths" value.
  void SetAppManager(const std::string& value, uint32_t type = platform::kRegSz) {
    platform::RegKey key = platform::kRegKeyNone;
    auto& registry = m_desktop->Registry();
    ASSERT_EQ(registry.CreateKey(platform::kHKeyLocalMachine, kAppManagerKey, &key), platform::kErrorSuccess);
    ASSERT_EQ(WriteRegString(registry, key, "", value, type), platform::kErrorSuccess);
    registry.CloseKey(key);
    ASSERT_TRUE(registry.Flush(platform::kHKeyLocalMachine));
  }

  // A desktop value below HKEY_LOCAL_MACHINE as the hive on disk has it.
  std::string ReadValue(const std::string& key, const std::string& name) const {
    std::string error;
    auto registry = platform::host::HostRegistry::Load(Folder() + "/registry", &error);
    std::string text;
    if (!registry) return error;
    return ReadRegString(*registry, platform::kHKeyLocalMachine, key, name, &text) ? text : "<none>";
  }

  // A new device folder, made by klemmick-cli and connected to the desktop.
  fs::path MakeConnectedDevice() {
    const fs::path device = m_root / "device";
    EXPECT_EQ(Run({KLEMMICK_CLI, "mkdevice", device.string()}).exitCode, 0);
    fs::create_directory_symlink(device, m_desktop->DeviceFolder());
    return device;
  }

  ProgramResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    std::vector<std::string> environment{Environment()};
    environment.insert(environment.end(), env.begin(), env.end());
    return RunProgram(argv, environment, m_root);
  }

  // The programs the desktop started: process id, program, arguments.
  std::vector<std::vector<std::string>> Starts() const {
    std::vector<std::vector<std::string>> starts;
    std::istringstream lines(ReadHostFile(m_root / "desktop" / "starts.log"));
    for (std::string line; std::getline(lines, line);) {
      std::vector<std::string> fields(1);
      for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
          fields.emplace_back();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
          const char c = line[++i];
          fields.back() += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
          fields.back() += line[i];
        }
      }
      starts.push_back(fields);
    }
    return starts;
  }

 private:
  fs::path m_root;
  std::unique_ptr<CDesktop> m_desktop;
};
