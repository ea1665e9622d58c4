#pragma once

namespace topic_export::platform {

// The file descriptor that becomes readable when a break is requested, for poll beside the
// descriptor a call waits on; -1 when no pipe could be made.
int break_wakeup_fd();

// Waits until `fd` can take or give bytes (`events` as for poll), or until a break is
// requested (false). A wait that fails counts as ready, so that the call itself tells what
// fails. Without a wakeup the break request is looked at every tenth of a second.
bool wait_ready(int fd, short events);

}  // namespace topic_export::platform
