#include "cli/DevicePath.h"

#include <iostream>

#include "platform/DevicePath.h"
#include "platform/FileAttributes.h"
#include "platform/FileSystem.h"

namespace cli {

namespace {

constexpr char kSeparator = '\\';

std::string_view WithoutSeparators(std::string_view text) {
  while (!text.empty() && text.front() == kSeparator) text.remove_prefix(1);
  while (!text.empty() && text.back() == kSeparator) text.remove_suffix(1);
  return text;
}

CLI::Validator Argument(std::string (*form)(std::string_view), const char* what) {
  return CLI::Validator(
      [form, what](std::string& text) {
        if (text.empty()) return std::string(what) + " cannot be empty";
        std::string formed = form(text);
        if (formed.empty()) return "\"" + text + "\" is not " + what + ": its \"..\" climbs above \"\\\"";
        text = std::move(formed);
        return std::string();
      },
      "");
}

[[nodiscard]] bool CheckDeviceItem(const std::string& path, bool bFolder) {
  const uint32_t attributes = platform::FileSystem::GetAttributes(path);
  if (attributes == platform::kInvalidFileAttributes ||
      static_cast<bool>(attributes & platform::kAttrDirectory) != bFolder) {
    std::cerr << "klemmick-cli: no " << (bFolder ? "folder" : "file") << " \"" << path << "\" on the device\n";
    return false;
  }
  return true;
}

}  // namespace

std::string VolumeName(std::string_view text) {
  const std::string path = DevicePath(text);
  return path.empty() ? path : std::string(WithoutSeparators(path));
}

std::string DevicePath(std::string_view text) {
  return platform::DevicePath::CanonicalOrEmpty(text, platform::DevicePath::Relative::kFromRoot);
}

CLI::Validator VolumeArgument() { return Argument(&VolumeName, "a volume name"); }

CLI::Validator DevicePathArgument() { return Argument(&DevicePath, "a device path"); }

void AddVolumeArgument(CLI::App* command, std::string* volume) {
  command->add_option("VOLUME", *volume, "folder name of the volume, such as \"Storage Card\"")
      ->required()
      ->transform(VolumeArgument());
}

bool CheckDeviceFolder(const std::string& path) { return CheckDeviceItem(path, true); }

bool CheckDeviceFile(const std::string& path) { return CheckDeviceItem(path, false); }

}  // namespace cli
