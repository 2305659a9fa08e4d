#pragma once

#include <string>

namespace cli {

// Tells on stderr when path is not a full device path ("\My Documents")
// of a folder of the open device; false then.
bool CheckDeviceFolder(const std::string& path);
// The same for a file.
bool CheckDeviceFile(const std::string& path);

}  // namespace cli
