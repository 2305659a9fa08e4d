#pragma once

#include <string>

#include "platform/host/description/DeviceFolder.h"

namespace platform::host {

// Records a storage card in a device folder's description, after checking
// it as the device will when it opens: a medium it could not open (too
// small, unreadable, held by another program), one that another card of
// the device already uses (its files would be reached under two folders),
// a folder name that is not one valid name or is taken, a raw device name
// the device never looks for or one that is taken are all refused, and the
// description is left as it was. The device must not be open meanwhile.
class CardAttacher {
 public:
  // Attaches image (an image file or a block device) at "\<folder>" as raw
  // device rawName; rawName empty takes the first name no card uses.
  // *pRawName is the name given; false with the reason.
  [[nodiscard]] static bool Attach(const DeviceFolder& device, const std::string& image, const std::string& folder,
                                   const std::string& rawName, std::string* pRawName, std::string* error);
};

}  // namespace platform::host
