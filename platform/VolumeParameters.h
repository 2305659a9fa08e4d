#pragma once

#include <cstddef>

#include "platform/FatLayout.h"

// The reply to kIoctlDiskGetVolumeParameters (kVolumeParametersSize bytes):
// a few device fields, then the BPB as the boot sector holds it from its
// bytes-per-sector field on, up to the extended fields of its FAT type.
namespace platform::volumeparams {

constexpr size_t kSpecialFunctions = 0;
constexpr size_t kDeviceType = 1;
constexpr size_t kDeviceAttributes = 4;  // 32 bits
constexpr size_t kCylinders = 8;         // 32 bits
constexpr size_t kMediaType = 12;
constexpr size_t kBpb = 13;

// Where a boot-sector field lies in the reply.
constexpr size_t Bpb(size_t bootSectorOffset) { return kBpb + bootSectorOffset - fatlayout::bs::kBytesPerSector; }

}  // namespace platform::volumeparams
