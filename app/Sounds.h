#pragma once

#include <cstdint>

// The short wave files played for a few user-interface events, taken from
// the folder "Sounds" of the application folder.

enum SoundSlot : uint32_t {
  kSoundInformation,
  kSoundSuccess,
  kSoundWarning,
  kSoundError,
  kSoundTip,
  kSoundReport,
  kSoundLaunch,
  kSoundSlotCount,
};

class CSounds {
 public:
  // Takes the enable switch from the settings and names the file of every
  // slot; run again whenever the settings were changed.
  static void Build();
  // Starts the slot's sound and returns at once. Disabled sounds, and
  // files the user removed, are skipped silently.
  static void Play(SoundSlot slot);
};
