#pragma once

#include <cstdint>

// String-table numbers of the database browser page (the headings of
// its property columns are the engine's, CEDBRecord::Heading).
enum CEDBStringId : uint32_t {
  kStrBrowserTitle = 37500,
  kStrColDatabase = 37501,
  kStrColRecords = 37502,
  kStrColSize = 37503,
  kStrWalkDone = 37505,         // "Done, \"%s\""
};
