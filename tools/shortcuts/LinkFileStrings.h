#pragma once

#include <cstdint>

// String-table numbers of the invalid shortcut finder's report rows.
enum LinkFileStringId : uint32_t {
  kStrRowLinksScanned = 36529,
  kStrRowLinksInvalid = 36530,
  kStrRowLinksFixable = 36531,
  kStrRowLinksFixed = 36532,
  kStrRowLinksDeleted = 36533,
  kStrRowFixed = 36534,
};
