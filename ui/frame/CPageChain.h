#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The navigation of a module's chain of pages. Each step constructs its
// page anew, runs it modally, destroys it and returns the page's result
// (kPageNext, kPageBack, or anything else to leave the chain).
class CPageChain {
 public:
  enum End { kDone, kLeft };

  using PageStep = std::function<int()>;
  // Runs the chooser; on Next the chosen volumes are in *pVolumes.
  using ChooserStep = std::function<int(std::vector<std::string>* pVolumes)>;
  using VolumeStep = std::function<int(size_t nVolume)>;
  // bLast is false while more volumes follow.
  using ReportStep = std::function<int(size_t nVolume, bool bLast)>;

  // A chain of pages in order, the last being its report (or the only
  // page). Back returns to the page before; on the first page it enters
  // that page afresh.
  static End Run(const std::vector<PageStep>& pages);

  // The volume chooser, then for every chosen volume its work pages and a
  // report. Next on a report moves to the next volume; Back on the first
  // work page of a volume goes to the previous volume's last work page, or
  // to the chooser. A chooser left with no volume ends the chain.
  static End RunPerVolume(const ChooserStep& chooser, const std::vector<VolumeStep>& workPages,
                          const ReportStep& report);
};
