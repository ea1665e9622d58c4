#pragma once

#include <windows.h>

#include "platform/wait.hpp"

namespace topic_export::platform {

// This host's one wait: for `input` (a waitable handle, the console's input; none: the wakeup
// alone), a break request, or the deadline; which came first (`input`, `wakeup`, `deadline`, or
// `hangup` for a wait that failed). Where no wakeup event could be made, the break request is
// looked at every so often instead.
Came wait_for(HANDLE input, Deadline deadline);

}  // namespace topic_export::platform
