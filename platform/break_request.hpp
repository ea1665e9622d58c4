#pragma once

namespace topic_export::platform {

// The break request: set by the break key and from signal handlers, read and cleared only by the
// program's flow. Setting it also wakes a wait for a key.
void request_break() noexcept;
// A request to end that comes from outside (a signal): it is never swallowed, also when it
// comes before the console is up.
void request_end() noexcept;
bool break_requested() noexcept;
// Clears the break key's request; a request to end stays.
void clear_break_request() noexcept;
// The break end: every request is cleared.
void clear_every_request() noexcept;

// The file descriptor that becomes readable when a break is requested (for poll).
int break_wakeup_fd();
// Drains the wakeup so that the next wait blocks again.
void drain_break_wakeup() noexcept;

}  // namespace topic_export::platform
