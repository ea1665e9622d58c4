/*
 * Sets, reads and clears the shared request flags, waking or draining the host's waiters to match.
 */
#include "platform/break_request.hpp"

namespace topic_export::platform {

void request_break() noexcept {
    break_request_flags().break_key = 1;
    wake_break_waiters();
}

void request_end(int signal) noexcept {
    BreakRequestFlags& flags = break_request_flags();
    // The first signal wins: after 15, a later 2 changes nothing.
    if (signal != 0 && flags.end_signal == 0) flags.end_signal = signal;
    flags.end = 1;
    wake_break_waiters();
}

bool break_requested() noexcept {
    const BreakRequestFlags& flags = break_request_flags();
    return flags.break_key != 0 || flags.end != 0;
}

void clear_break_request() noexcept {
    BreakRequestFlags& flags = break_request_flags();
    flags.break_key = 0;
    // While an end is pending the wakeup stays set, so later waits still notice it.
    if (flags.end == 0) drain_break_wakeup();
}

int ending_signal() noexcept {
    return break_request_flags().end_signal;
}

void clear_every_request() noexcept {
    BreakRequestFlags& flags = break_request_flags();
    flags.break_key = 0;
    flags.end = 0;
    // The signal number is not reset, so ending_signal still gives it afterwards.
    drain_break_wakeup();
}

}  // namespace topic_export::platform
