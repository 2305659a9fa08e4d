#include "app/Sounds.h"

#include <array>
#include <atomic>
#include <string>

#include "app/Cfg.h"
#include "app/FormatText.h"
#include "app/Lifecycle.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"

namespace {

constexpr const char* kSoundFolder = "Sounds";

constexpr std::array<const char*, kSoundSlotCount> kSlotFiles = {
    "Notice.wav",  // information
    "Notice.wav",  // success
    "Warn.wav",    // warning
    "Error.wav",   // error
    "Notice.wav",  // tip
    "Notice.wav",  // report
    "Launch.wav",  // launch
};

// Off until the table is built. It is rebuilt on the interface thread
// while sounds may be asked for elsewhere; the file names never change,
// so only the switch moves.
std::atomic<bool> g_bEnabled = false;

// "%s\%s", except that a folder that already ends in a backslash (the
// root "\") is not given a second one.
std::string JoinPath(const std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() == '\\') return folder + std::string(name);
  return FormatText("%s\\%s", folder, name);
}

}  // namespace

void CSounds::Build() {
  g_bEnabled = g_Cfg.sounds.dwEnableSounds != 0;
}

void CSounds::Play(SoundSlot slot) {
  if (!g_bEnabled || slot >= kSoundSlotCount) return;
  const std::string path = JoinPath(JoinPath(ApplicationFolder(), kSoundFolder), kSlotFiles[slot]);
  const uint32_t attributes = platform::FileSystem::GetAttributes(path);
  if (attributes == platform::kInvalidFileAttributes || (attributes & platform::kAttrDirectory)) return;
  // A sound that cannot be played is skipped, as a missing file is.
  (void)platform::Shell::PlaySound(path, platform::kSndFilename | platform::kSndAsync);
}
