#pragma once

namespace topic_export::platform {

// The break request: one flag, set from signal handlers and by the break key, read and cleared
// only by the program's flow. Setting it also wakes a wait for a key.
void request_break() noexcept;
bool break_requested() noexcept;
void clear_break_request() noexcept;

// The file descriptor that becomes readable when a break is requested (for poll).
int break_wakeup_fd();
// Drains the wakeup so that the next wait blocks again.
void drain_break_wakeup() noexcept;

}  // namespace topic_export::platform
