/*
 * Decides what the large-item scans leave out: by attribute bits, by the volume a path lies on and
 * by one fixed path prefix. It also turns a count setting into a usable limit.
 */
#include "tools/largeitems/LargeItemFilters.h"

#include "platform/FileAttributes.h"
#include "platform/Text.h"
#include "storage/FSUtil.h"

namespace {

constexpr std::string_view kExcludedPrefix = "\\Windows\\MsgQueueDataFileMicrosoft";

}  // namespace

bool LargeItemFilters::ExcludesAttributes(uint32_t a) const {
  return (bSkipROMFiles && (a & platform::kAttrRomModule)) || (bSkipReadOnlyFiles && (a & platform::kAttrReadOnly)) ||
         (bSkipHiddenFiles && (a & platform::kAttrHidden)) || (bSkipSystemFiles && (a & platform::kAttrSystem));
}

bool LargeItemFilters::ExcludesPlace(std::string_view path) const {
  // One flag decides per path: mounted volumes obey bSkipStorageCards, everything else bSkipRAM.
  return CFSUtil::IsOnMountedVolume(path) ? bSkipStorageCards : bSkipRAM;
}

bool IsExcludedSystemFile(std::string_view path) {
  // Only the start is compared, ignoring case, so longer names with this prefix match too.
  return path.size() >= kExcludedPrefix.size() &&
         platform::EqualsNoCase(path.substr(0, kExcludedPrefix.size()), kExcludedPrefix);
}

// 0 and -5 both become 1.
uint32_t KeptCount(int32_t nSetting) { return nSetting < 1 ? 1 : static_cast<uint32_t>(nSetting); }
