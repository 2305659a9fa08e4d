#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/IProgressSink.h"
#include "defrag/FATDefrag.h"
#include "fat/FATVolume.h"

// The rows of the fragmentation and defragment reports and the error texts
// of the defragmenter's events, shared by the pages and the headless front
// end. A row keeps its value typed; each front end writes it its own way.
class CDefragReport {
 public:
  // kDuration: dValue milliseconds, written as a duration text.
  enum Form { kText, kNumber, kReal, kPercent, kDuration };
  enum Style { kStyleBefore = 0, kStyleAfter = 1, kStyleCache = 2, kStyleError = 3 };

  struct Row {
    std::string strLabel;
    Form form = kText;
    std::string strText;  // kText
    double dValue = 0;    // the other forms
    std::string strSuffix;
    int nStyle = kStyleBefore;
  };

  static std::vector<Row> FragmentationRows(const FRAGSTATS& stats);
  static std::vector<Row> DefragmentRows(const FRAGSTATS& before, const FRAGSTATS& after);
  static std::vector<Row> CacheRows(const FATVOLUME& vol);
  static std::vector<Row> ErrorRows(const std::vector<std::string>& errors);

  // The error text of a defragmenter event (41 to 46), or empty for others.
  // Called as the event arrives: a write, copy or entry that failed because
  // the medium did (the thread's last error) says so, with the medium's error.
  static std::string ErrorText(uint32_t dwEvent, const char* pszItem, const char* pszFolder, uint32_t dwTotal,
                               uint32_t dwValue1, uint32_t dwValue2);
};
