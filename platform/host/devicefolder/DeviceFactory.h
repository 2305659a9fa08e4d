#pragma once

#include <string>

namespace platform::host {

// Makes new device folders: an empty handheld (stock folders and the
// installed program with its sounds and help, an empty registry) or the
// demo handheld with content for every module.
class DeviceFactory {
 public:
  // resources is the project's resources folder (sounds, help, demo files).
  // The target folder must not exist or be empty. On success the device is
  // closed again.
  [[nodiscard]] static bool CreateEmpty(const std::string& folder, const std::string& resources, std::string* error);
  [[nodiscard]] static bool CreateDemo(const std::string& folder, const std::string& resources, std::string* error);

 private:
  [[nodiscard]] static bool CreateSkeleton(const std::string& folder, std::string* error);
  [[nodiscard]] static bool InstallProgram(const std::string& resources, std::string* error);
  [[nodiscard]] static bool AddDemoContent(const std::string& resources, std::string* error);
};

}  // namespace platform::host
