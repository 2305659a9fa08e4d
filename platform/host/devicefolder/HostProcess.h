#pragma once

#include <string>
#include <vector>

namespace platform::host {

// Starts host programs for the device's shell services.
class HostProcess {
 public:
  // Full path of a program found on PATH, or "" when there is none.
  static std::string FindProgram(const std::string& name);
  // Starts argv[0] with the arguments as a list (no shell between), does not
  // wait for it and reaps it when it ends. False when it could not start.
  [[nodiscard]] static bool StartDetached(const std::vector<std::string>& argv);
  // True when a desktop session is there to show windows.
  static bool HasDesktop();
};

}  // namespace platform::host
