#pragma once

#include <csignal>

namespace topic_export::platform {

// The break request: set by the break key and from signal or console-control handlers, read
// and cleared only by the program's flow. Setting it also wakes a wait for a key.
void request_break() noexcept;
// A request to end that comes from outside (a signal, whose number is kept when given): it is
// never swallowed, also when it comes before the console is up.
void request_end(int signal = 0) noexcept;
// The signal of the first request to end that came with one, or 0.
int ending_signal() noexcept;
bool break_requested() noexcept;
// Clears the break key's request; a request to end stays.
void clear_break_request() noexcept;
// The break end: every request is cleared.
void clear_every_request() noexcept;

// Each host's wakeup for the waits of its calls (a pipe, an event): set on a request, drained
// when the requests are cleared so that the next wait blocks again. Safe in a signal handler.
void wake_break_waiters() noexcept;
void drain_break_wakeup() noexcept;

// The requests themselves, kept by each host in the one file that holds everything its
// handlers touch.
struct BreakRequestFlags {
    volatile std::sig_atomic_t break_key = 0;
    volatile std::sig_atomic_t end = 0;
    volatile std::sig_atomic_t end_signal = 0;
};
BreakRequestFlags& break_request_flags() noexcept;

}  // namespace topic_export::platform
