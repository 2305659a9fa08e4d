/*
 * Plays sounds on a simulated device and checks the file paths it has recorded. Play() works from
 * what CSounds::Build() last set up, so a changed setting counts only after the next Build().
 * Slots without a usable file are passed over without a sound.
 */
#include "app/Sounds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app/Cfg.h"
#include "platform/host/devicefolder/HostDevice.h"
#include "tests/TestDevice.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The same folder twice: relative to the store, for making files, and as the device spells it, for
// the recorded paths.
constexpr const char* kSoundFolder = "Program Files/Klemmick/Sounds/";
constexpr const char* kDevicePrefix = "\\Program Files\\Klemmick\\Sounds\\";

class SoundsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Notice.wav", "Warn.wav", "Error.wav", "Launch.wav"}) AddSound(name);
  }

  // What Build() sets up is shared by all tests, so the setting is put back and Build() run again
  // for the next one.
  void TearDown() override {
    g_Cfg.sounds = CCfg::Defaults().sounds;
    CSounds::Build();
  }

  void AddSound(const std::string& name) {
    std::filesystem::create_directories(m_device.StorePath(kSoundFolder));
    std::ofstream(m_device.StorePath(kSoundFolder + name)) << "RIFF";
  }

  static void BuildWithSounds(bool bEnabled) {
    g_Cfg.sounds.dwEnableSounds = bEnabled ? 1 : 0;
    CSounds::Build();
  }

  static std::vector<std::string> Played() { return platform::host::HostDevice::Current()->Sounds(); }

  TestDevice m_device;
};

TEST_F(SoundsTest, EverySlotPlaysItsFile) {
  BuildWithSounds(true);
  // Four of the seven slots share Notice.wav.
  for (SoundSlot slot : {kSoundInformation, kSoundSuccess, kSoundWarning, kSoundError, kSoundTip, kSoundReport,
                         kSoundLaunch})
    CSounds::Play(slot);
  const std::string p = kDevicePrefix;
  EXPECT_THAT(Played(), ElementsAre(p + "Notice.wav", p + "Notice.wav", p + "Warn.wav", p + "Error.wav",
                                    p + "Notice.wav", p + "Notice.wav", p + "Launch.wav"));
}

TEST_F(SoundsTest, DisabledSoundsPlayNothingUntilTheTableIsRebuilt) {
  BuildWithSounds(false);
  CSounds::Play(kSoundLaunch);
  // Changing the setting alone must not make the next Play() heard.
  g_Cfg.sounds.dwEnableSounds = 1;
  CSounds::Play(kSoundLaunch);
  EXPECT_THAT(Played(), IsEmpty());

  CSounds::Build();
  CSounds::Play(kSoundLaunch);
  EXPECT_THAT(Played(), ElementsAre(std::string(kDevicePrefix) + "Launch.wav"));
}

TEST_F(SoundsTest, RemovedFileIsSkippedSilently) {
  std::filesystem::remove(m_device.StorePath(std::string(kSoundFolder) + "Warn.wav"));
  BuildWithSounds(true);
  CSounds::Play(kSoundWarning);
  // kSoundSlotCount is not a slot with a sound and must be ignored like the missing file.
  CSounds::Play(kSoundSlotCount);
  EXPECT_THAT(Played(), IsEmpty());
}

}  // namespace
