/*
 * Runs modal page steps one after another and moves by their results. Run walks a single list,
 * while RunPerVolume is a state machine whose position is the state, the volume and the work page.
 * A result other than Next or Back ends either chain with kLeft.
 */
#include "ui/frame/CPageChain.h"

#include "ui/frame/CWizardPage.h"

CPageChain::End CPageChain::Run(const std::vector<PageStep>& pages) {
  size_t nPage = 0;
  while (nPage < pages.size()) {
    const int nResult = pages[nPage]();
    if (nResult == kPageNext) {
      ++nPage;
    } else if (nResult == kPageBack) {
      if (nPage > 0) --nPage;
    } else {
      return kLeft;
    }
  }
  return kDone;
}

CPageChain::End CPageChain::RunPerVolume(const ChooserStep& chooser, const std::vector<VolumeStep>& workPages,
                                         const ReportStep& report) {
  enum State { kChooser, kWork, kReport };
  State state = kChooser;
  std::vector<std::string> volumes;
  size_t nVolume = 0;
  size_t nPage = 0;
  // With no work pages, size() - 1 would wrap around to a huge index.
  const size_t nLastPage = workPages.empty() ? 0 : workPages.size() - 1;
  for (;;) {
    switch (state) {
      case kChooser: {
        // The chooser can be entered again after Back, so the earlier choice must not linger.
        volumes.clear();
        const int nResult = chooser(&volumes);
        // This leaves the switch but not the loop, so the chooser opens again.
        if (nResult == kPageBack) break;
        if (nResult != kPageNext || volumes.empty()) return nResult == kPageNext ? kDone : kLeft;
        nVolume = 0;
        nPage = 0;
        state = workPages.empty() ? kReport : kWork;
        break;
      }
      case kWork: {
        const int nResult = workPages[nPage](nVolume);
        if (nResult == kPageNext) {
          if (nPage < nLastPage) ++nPage;
          else state = kReport;
        } else if (nResult == kPageBack) {
          if (nPage > 0) {
            --nPage;
          } else if (nVolume > 0) {
            // With two work pages, Back on page 0 of volume 1 leads to page 1 of volume 0.
            --nVolume;
            nPage = nLastPage;
          } else {
            state = kChooser;
          }
        } else {
          return kLeft;
        }
        break;
      }
      case kReport: {
        const bool bLast = nVolume + 1 == volumes.size();
        const int nResult = report(nVolume, bLast);
        if (nResult == kPageNext) {
          if (bLast) return kDone;
          ++nVolume;
          nPage = 0;
          state = workPages.empty() ? kReport : kWork;
        } else if (nResult == kPageBack) {
          // Without work pages, Back on any volume's report returns to the chooser.
          nPage = nLastPage;
          state = workPages.empty() ? kChooser : kWork;
        } else {
          return kLeft;
        }
        break;
      }
    }
  }
}
