#pragma once

#include <cstdint>

#include "app/ProgressEvents.h"

// How the engines report progress to whoever shows it (a page, the FAT map
// control). The event codes and what each one carries are listed in
// ProgressEvents.h; receivers map the ones they know to their texts and
// bars and ignore the rest.
class IProgressSink {
 public:
  // Repaint what shows the progress; force repaints even when unchanged.
  virtual void Refresh(bool bForce) {}
  virtual uint32_t Query() { return 0; }
  // Either text may be null. Position and total locate the step, the two
  // values carry whatever the event code defines.
  virtual void Notify(const char* pszText1, const char* pszText2, uint32_t dwPosition, uint32_t dwTotal,
                      uint32_t dwEvent, uint32_t dwValue1, uint32_t dwValue2) = 0;
  virtual void Reserved() {}
  virtual ~IProgressSink() = default;
};
