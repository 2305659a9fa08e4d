#include "platform/Thread.h"

#include <pthread.h>
#include <sched.h>

#include "platform/ErrorCodes.h"
#include "platform/LastError.h"

namespace platform {

// The host has no 256 levels: the lowest becomes its idle class, every
// other level the ordinary one.
bool Thread::SetCurrentPriority(uint32_t priority) {
  if (priority > kThreadPriorityLowest) {
    SetLastErrorCode(kErrorInvalidParameter);
    return false;
  }
  const sched_param param{};
  const int policy = priority == kThreadPriorityLowest ? SCHED_IDLE : SCHED_OTHER;
  if (pthread_setschedparam(pthread_self(), policy, &param) != 0) {
    SetLastErrorCode(kErrorAccessDenied);
    return false;
  }
  return true;
}

}  // namespace platform
