#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"

// Fault injection and fixed inputs for tests. Requests are named by the
// service call that checks them, such as "Registry::OpenKey",
// "File::Open" or "Device::KernelIoControl". Nothing here is armed in
// normal runs.
namespace platform {

class TestHooks {
 public:
  // The next `count` calls of the named request fail with error (after
  // `skip` calls that still succeed).
  static void FailRequest(std::string_view request, uint32_t error, int count = 1, int skip = 0);
  // The same for the calls of the request on one device path (compared
  // without regard to case), such as the delete of one file among many.
  // The file services name their path: "File::Open", "File::Write",
  // "File::Flush", "FileSystem::DeleteFile", "FileSystem::RemoveDirectory",
  // "FileSystem::ReplaceFile" (its target) and the other FileSystem calls.
  static void FailRequestOn(std::string_view request, std::string_view path, uint32_t error, int count = 1);
  // Called by a service: true (and the error) when this call must fail.
  static bool ShouldFail(std::string_view request, uint32_t* error, std::string_view path = {});

  // The nth allocation from now fails (1 = the next one).
  static void FailAllocation(int nth);
  static bool ShouldFailAllocation();

  // Fixes the local clock and the tick count; nullopt lets them run.
  static void SetLocalTime(std::optional<SystemTime> time);
  [[nodiscard]] static std::optional<SystemTime> LocalTime();
  static void SetTickCount(std::optional<uint32_t> ticks);
  [[nodiscard]] static std::optional<uint32_t> TickCount();

  // Replaces what a soft reset does after the host layer dropped its
  // caches (by default the process ends with kSoftResetExitCode).
  static void SetSoftResetHandler(std::function<void()> handler);
  static const std::function<void()>& SoftResetHandler();

  // Disarms everything above.
  static void Reset();
};

// Exit code of the program when the device was soft reset.
constexpr int kSoftResetExitCode = 3;

}  // namespace platform
