#pragma once

struct FSSTATS;

// Listens to a statistics collection (CFSStats::CollectStats): told after
// every counted file or folder, with the record being filled, and once at
// the end, after the record was written to the log.
class IFSStatsSink {
 public:
  virtual ~IFSStatsSink() = default;
  virtual void OnStatsChanged(FSSTATS* pStats) = 0;
  virtual void OnStatsDone() = 0;
};
