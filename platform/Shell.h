#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Shell services: starting programs and documents, and event sounds.
namespace platform {

constexpr uint32_t kSndAsync = 0x1;
constexpr uint32_t kSndFilename = 0x20000;

class Shell {
 public:
  // verb is "open" or "explore"; file a device path or a program name such
  // as "fexplore"; parameters may be empty. Returns false when nothing
  // could be started.
  [[nodiscard]] static bool Execute(std::string_view verb, std::string_view file, std::string_view parameters);
  // Plays a wave file given by device path; false when it cannot be played.
  [[nodiscard]] static bool PlaySound(std::string_view path, uint32_t flags);
};

}  // namespace platform
