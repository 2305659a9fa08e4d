#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An empty device in a temporary folder, open for the whole run and
// removed at exit, for the targets that read the device's own files.
namespace fuzzdevice {

void Open();
// Replaces a file of the device folder with the input.
void WriteStore(const std::string& path, const uint8_t* data, size_t size);

}  // namespace fuzzdevice
