#pragma once

namespace topic_export::platform {

// The file descriptor that becomes readable when a break is requested, for poll beside the
// descriptor a call waits on; -1 when no pipe could be made.
int break_wakeup_fd();

}  // namespace topic_export::platform
