#pragma once

#include <cstdint>
#include <string>

// The per-thread "last error" that every system service sets when it fails,
// and the system's text for each error number.
namespace platform {

void SetLastErrorCode(uint32_t code);
uint32_t LastErrorCode();

// The system's description of an error number, one line, no trailing
// punctuation changes; an unknown number gets a generic text naming it.
std::string ErrorCodeText(uint32_t code);

}  // namespace platform
