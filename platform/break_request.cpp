/*
 * Holds the pending requests in flags that a signal handler can set and the program's flow polls.
 * Each request sets its flag before waking the waiters, so a woken wait finds it.
 */
#include "platform/break_request.hpp"

#include <csignal>

namespace topic_export::platform {
namespace {

volatile std::sig_atomic_t requested = 0;
volatile std::sig_atomic_t end_requested = 0;
volatile std::sig_atomic_t end_signal = 0;

}  // namespace

void request_break() noexcept {
    requested = 1;
    wake_break_waiters();
}

void request_end(int signal) noexcept {
    // Later signals do not replace the first.
    if (signal != 0 && end_signal == 0) end_signal = signal;
    end_requested = 1;
    wake_break_waiters();
}

bool break_requested() noexcept {
    return requested != 0 || end_requested != 0;
}

void clear_break_request() noexcept {
    requested = 0;
    // While an end request stands, the wakeup stays undrained.
    if (end_requested == 0) drain_break_wakeup();
}

int ending_signal() noexcept {
    return end_signal;
}

// The signal number is kept for ending_signal.
void clear_every_request() noexcept {
    requested = 0;
    end_requested = 0;
    drain_break_wakeup();
}

}  // namespace topic_export::platform
