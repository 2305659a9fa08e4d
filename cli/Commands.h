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
// Records a storage card in the device description after checking it as
// the device will when it opens (a medium it could not open, one another
// card uses, a folder or raw device name taken are refused). rawName
// empty: the first raw device name no card uses; *pRawName the name given.
// false with the reason.
bool AttachCard(const std::string& device, const std::string& image, const std::string& folder,
                const std::string& rawName, std::string* pRawName, std::string* error);
// The "card attach" command: AttachCard, then the device opened once.
int CardAttach(const std::string& device, const std::string& image, const std::string& folder,
               const std::string& rawName);

}  // namespace cli
