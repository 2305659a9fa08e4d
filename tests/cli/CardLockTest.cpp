// Two programs on one card: the program that opened the card holds it,
// and a second run that would write it is refused and leaves it as it was,
// whether it comes through the same device folder or through another
// device folder naming the same image.

#include <gtest/gtest.h>

#include <string>

#include "platform/host/devicefolder/HostDevice.h"
#include "tests/FatImageTools.h"
#include "tests/cli/CliRunner.h"
#include "tests/defrag/FragmentedCard.h"

namespace {

using platform::host::HostDevice;

struct SecondRun {
  const char* pszName;
  bool bOtherDevice;
};

class CardLockTest : public ::testing::TestWithParam<SecondRun> {
 protected:
  // A device folder with the card attached as "\Storage Card".
  std::string MakeDevice(const std::string& name) {
    const std::string folder = m_temp.File(name);
    EXPECT_EQ(RunCli("mkdevice " + fatimage::Quote(folder)).exitCode, 0);
    EXPECT_EQ(RunCli("--device " + fatimage::Quote(folder) + " card attach " + fatimage::Quote(m_card.Card().Image()) +
                     " --folder 'Storage Card'")
                  .exitCode,
              0);
    return folder;
  }

  fatimage::CommandResult Defrag(const std::string& device) {
    return fatimage::Run(fatimage::Quote(KLEMMICK_CLI) + " --device " + fatimage::Quote(device) +
                         " defrag 'Storage Card'");
  }

  fatimage::TempFolder m_temp;
  FragmentedCard m_card{CardLayout{"fat12", 1440, "-F 12 -s 1", false}};
};

TEST_P(CardLockTest, SecondWriterIsRefusedAndLeavesTheCard) {
  m_card.Fill();
  const std::string first = MakeDevice("first");
  const std::string second = GetParam().bOtherDevice ? MakeDevice("second") : first;
  const std::string before = fatimage::ReadHostFile(m_card.Card().Image());

  // This process is the first run: it has the device and its card open.
  std::string error;
  ASSERT_TRUE(HostDevice::Open(first, &error)) << error;
  const fatimage::CommandResult refused = Defrag(second);
  EXPECT_TRUE(HostDevice::Close());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.output.find("is in use by another program"), std::string::npos) << refused.output;
  EXPECT_TRUE(fatimage::ReadHostFile(m_card.Card().Image()) == before) << "the refused run wrote to the card";

  const fatimage::CommandResult later = Defrag(second);
  EXPECT_EQ(later.exitCode, 0) << later.output;
  EXPECT_EQ(m_card.Check().exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, CardLockTest,
                         ::testing::Values(SecondRun{"SameDeviceFolder", false}, SecondRun{"OtherDeviceFolder", true}),
                         [](const auto& info) { return std::string(info.param.pszName); });

}  // namespace
