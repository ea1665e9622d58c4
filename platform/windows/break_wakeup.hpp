#pragma once

#include <windows.h>

namespace topic_export::platform {

// The event that is set when a break is requested, for a wait beside the handle a call waits
// on; reset when the requests are cleared.
HANDLE break_wakeup_event();

}  // namespace topic_export::platform
