// klemmick-cli --card: the FAT commands on card images without a device
// folder, on a temporary device that holds just those cards and leaves
// nothing behind, whether the command succeeds, fails, is refused or is
// killed.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/host/devicefolder/HostDevice.h"
#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"
#include "tests/defrag/FragmentedCard.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class CardWithoutDeviceTest : public ::testing::Test {
 protected:
  // The temporary devices go into a folder of the test's own.
  void SetUp() override {
    fs::create_directories(m_temporary);
    setenv("TMPDIR", m_temporary.c_str(), 1);
    m_card.Fill();
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  CliResult OnCard(const std::string& command, bool bWithErrors = false) {
    return RunCli("--card " + fatimage::Quote(m_card.Card().Image()) + " " + command, bWithErrors);
  }
  bool NothingLeft() const { return fs::is_empty(m_temporary); }
  // A device folder with the card attached as "\Storage Card".
  std::string DeviceWithTheCard(const std::string& name) {
    const std::string device = m_temp.File(name);
    EXPECT_EQ(RunCli("mkdevice " + fatimage::Quote(device)).exitCode, 0);
    EXPECT_EQ(RunCli("--device " + fatimage::Quote(device) + " card attach " + fatimage::Quote(m_card.Card().Image()) +
                     " --folder 'Storage Card'")
                  .exitCode,
              0);
    return device;
  }

  fatimage::TempFolder m_temp;
  const std::string m_temporary = m_temp.File("tmp");
  FragmentedCard m_card{CardLayout{"fat12", 1440, "-F 12 -s 1", false}};
};

// The card is "Storage Card" as on a device it is attached to, and the
// commands see it as they would there; a defragmentation leaves it sound.
TEST_F(CardWithoutDeviceTest, FatCommandsRunOnTheCardAsOnADevice) {
  const std::string device = DeviceWithTheCard("device");
  for (const char* command : {"fragcheck 'Storage Card' --json", "ls '\\Storage Card' --json",
                              "slack '\\Storage Card' --json", "map 'Storage Card'", "volumes --json"}) {
    const CliResult alone = OnCard(command);
    EXPECT_EQ(alone.exitCode, 0) << command;
    EXPECT_EQ(alone.out, RunCli("--device " + fatimage::Quote(device) + " " + command).out) << command;
    EXPECT_TRUE(NothingLeft()) << command;
  }

  const std::string second = m_temp.File("second.img");
  ASSERT_EQ(fatimage::Run("mkfs.fat -C -F 12 " + fatimage::Quote(second) + " 2048").exitCode, 0);
  const json volumes =
      json::parse(RunCli("--card " + fatimage::Quote(m_card.Card().Image()) + " --card " + fatimage::Quote(second) +
                         " volumes --json")
                      .out);
  ASSERT_EQ(volumes["volumes"].size(), 2u) << volumes.dump();
  EXPECT_EQ(volumes["volumes"][0]["strFolder"], "Storage Card");
  EXPECT_EQ(volumes["volumes"][1]["strFolder"], "Storage Card2");

  EXPECT_EQ(OnCard("defrag 'Storage Card'").exitCode, 0);
  EXPECT_EQ(m_card.Check().exitCode, 0);
  EXPECT_TRUE(NothingLeft());
}

// Failures and refusals leave nothing behind either; a card another
// program holds is refused as on a device.
TEST_F(CardWithoutDeviceTest, FailuresAndRefusalsLeaveNothing) {
  const struct {
    std::string command;
    const char* told;
  } cases[] = {
      {"ls '\\Storage Card\\Nowhere'", "no folder"},
      {"fragcheck 'Storage Card9'", "cannot open"},
      {"--device " + fatimage::Quote(m_temp.File("x")) + " volumes", "--card takes the place of --device"},
      {"duplicates '\\'", "for the FAT commands only"},
  };
  for (const auto& c : cases) {
    const CliResult failed = OnCard(c.command, true);
    EXPECT_EQ(failed.exitCode, 2) << c.command;
    EXPECT_NE(failed.out.find(c.told), std::string::npos) << c.command << ": " << failed.out;
    EXPECT_TRUE(NothingLeft()) << c.command;
  }
  EXPECT_EQ(RunCli("--card " + fatimage::Quote(m_temp.File("none.img")) + " volumes").exitCode, 2);
  EXPECT_TRUE(NothingLeft());

  // This process holds the card, as another program would.
  const std::string device = DeviceWithTheCard("holder");
  std::string error;
  ASSERT_TRUE(platform::host::HostDevice::Open(device, &error)) << error;
  const CliResult held = OnCard("defrag 'Storage Card'", true);
  EXPECT_TRUE(platform::host::HostDevice::Close());
  EXPECT_EQ(held.exitCode, 2);
  EXPECT_NE(held.out.find("is in use by another program"), std::string::npos) << held.out;
  EXPECT_TRUE(NothingLeft());
}

// A command killed while it works (here: blocked writing to a pipe no one
// reads) takes its temporary device with it, and the program ends by the
// same signal.
TEST_F(CardWithoutDeviceTest, AnInterruptedCommandLeavesNothing) {
  const std::string image = m_temp.File("big.img");
  ASSERT_EQ(fatimage::Run("mkfs.fat -C -F 32 " + fatimage::Quote(image) + " 65536").exitCode, 0);
  for (const int signal : {SIGINT, SIGTERM}) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const int capacity = fcntl(out[0], F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(KLEMMICK_CLI, KLEMMICK_CLI, "--card", image.c_str(), "map", "Storage Card", "--cells", "60000", nullptr);
      _exit(127);
    }
    close(out[1]);
    // The command is blocked once the pipe is full.
    int status = 0;
    bool bEnded = false;
    for (int unread = 0; unread < capacity && !bEnded; usleep(1000)) {
      ASSERT_EQ(ioctl(out[0], FIONREAD, &unread), 0);
      bEnded = waitpid(pid, &status, WNOHANG) == pid;
    }
    ASSERT_FALSE(bEnded) << "the command ended before its output filled the pipe";
    EXPECT_FALSE(NothingLeft()) << "the temporary device is there while the command runs";
    kill(pid, signal);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(out[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    EXPECT_TRUE(NothingLeft()) << signal;
  }
}

}  // namespace
