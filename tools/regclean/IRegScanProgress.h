#pragma once

#include <cstdint>

// The keys a registry cleanup check goes through between two reports.
constexpr uint32_t kRegScanProgressStep = 1024;

// Told how far a check of the registry cleanup has come: the keys it has
// examined, of how many (0 when the check cannot know that without a walk
// of its own), and the findings it has made so far. A check tells it when
// it starts, after every kRegScanProgressStep keys and when it ends; a scan
// without a listener does nothing for it.
class IRegScanProgress {
 public:
  virtual ~IRegScanProgress() = default;
  virtual void OnKeysExamined(uint32_t dwKeys, uint32_t dwTotal, uint32_t dwFound) = 0;
};
