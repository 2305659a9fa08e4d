#pragma once

#include <string>

#include "cli/ExitCodes.h"

// The commands of klemmick-cli. Each returns the process exit code and
// writes its errors to stderr.
namespace cli {

int MakeDevice(const std::string& folder, bool demo);
int Boot(const std::string& device, bool printLog);
int SettingsGet(const std::string& device, const std::string& key);
int SettingsSet(const std::string& device, const std::string& key, const std::string& value);
int RegExport(const std::string& device, const std::string& file);
int RegImport(const std::string& device, const std::string& file);
// The "card attach" command: the card recorded in the description (see
// platform::host::CardAttacher), then the device opened once.
int CardAttach(const std::string& device, const std::string& image, const std::string& folder,
               const std::string& rawName);

}  // namespace cli
