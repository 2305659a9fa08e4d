#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>

// How every command takes volumes and device paths. A volume is named by
// its folder: "Storage Card", "\Storage Card" and "\Storage Card\" are one
// volume. The device has no current folder, so a device path may leave out
// its leading backslash: "Storage Card\DCIM" is "\Storage Card\DCIM".
// Every path is put into the device's one canonical form
// (platform::DevicePath::MakeCanonical): '/' separates too, doubled and
// trailing separators and "." names are dropped, and a ".." that climbs
// above "\" is a usage error.
namespace cli {

// The folder name of a volume: "Storage Card".
std::string VolumeName(std::string_view text);
// The full device path in canonical form: "\Storage Card\DCIM", "\" for
// the root; "" (and VolumeName "") for a path that climbs above the root.
std::string DevicePath(std::string_view text);

// Option transforms that hand a command those forms; an empty argument is
// a usage error.
CLI::Validator VolumeArgument();
CLI::Validator DevicePathArgument();
// Adds the required VOLUME argument of a command.
void AddVolumeArgument(CLI::App* command, std::string* volume);

// Tells on stderr when path is not a folder of the open device; false then.
[[nodiscard]] bool CheckDeviceFolder(const std::string& path);
// The same for a file.
[[nodiscard]] bool CheckDeviceFile(const std::string& path);

}  // namespace cli
