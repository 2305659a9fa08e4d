#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FatLayout.h"

// Short (8.3) and long names of FAT directory entries.
namespace platform::host::fat {

// The 11 bytes of a short name: base and extension, space padded.
using ShortName = std::array<uint8_t, fatlayout::dir::kNameLength>;

// Whether a name can be stored as a short entry alone: a valid 8.3 name
// whose base and extension are each in one case. Fills the short name and
// the lower-case flags that restore the case.
bool FitsShortName(std::string_view name, ShortName* shortName, uint8_t* caseFlags);

// The basis of a generated short name: upper case, spaces and all dots
// but the last removed, characters a short name cannot hold replaced by
// '_'. lossy tells whether a numeric tail is required.
ShortName BasisShortName(std::string_view name, bool* lossy);

// The basis with the tail "~n" (n >= 1) put into its base part.
ShortName WithNumericTail(const ShortName& basis, uint32_t n);

// The long-name slots of a name in on-card order (the last part first),
// 32 bytes each, bound to the given short name.
std::vector<uint8_t> LongNameSlots(const std::u16string& name, const ShortName& shortName);
size_t LongNameSlotCount(size_t utf16Length);

}  // namespace platform::host::fat
