#pragma once

#include <cstdint>

// String-table numbers of the database browser's texts that the headless
// front end shares.
enum CEDBEngineStringId : uint32_t {
  kStrPropertyHeading = 37504,  // "%s:%d, ID:%d"
};
