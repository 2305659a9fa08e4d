#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FATINFO;

// What a volume looked like before or after a format, as the format report
// shows it. Unknown values: size all bits set, type and cluster size -1.
struct FORMATSNAPSHOT {
  uint64_t qwTotalBytes = UINT64_MAX;
  int32_t nFATType = -1;
  int32_t nClusterSize = -1;
};

// The rows of the format report (label, value), shared by the format page
// and the headless front end.
class CFormatReport {
 public:
  struct Row {
    std::string strLabel;
    std::string strValue;
  };

  // The volume's figures, or the unknown snapshot for no volume.
  static FORMATSNAPSHOT TakeSnapshot(const FATINFO* pFI);

  // after is used only when the volume was formatted; otherwise its size
  // is unknown and its type and cluster size are those of before.
  static std::vector<Row> BuildRows(std::string_view volumeName, bool bLowLevelRequested, bool bLowLevelResult,
                                    bool bFormatted, const FORMATSNAPSHOT& before, const FORMATSNAPSHOT& after);
};
