/*
 * Turns a break request into a readable pipe, so that poll can wait for it. The pipe is made on
 * the first call of break_wakeup_fd; until then waking and draining do nothing.
 */
#include "platform/posix/break_wakeup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform/break_request.hpp"

namespace topic_export::platform {
namespace {

int wakeup[2] = {-1, -1};

bool make_wakeup() {
    if (wakeup[0] >= 0) return true;
    if (pipe(wakeup) != 0) return false;
    for (int fd : wakeup) {
        // Non-blocking at both ends: a wake-up never stalls on a full pipe, and the drain loop
        // ends once the pipe is empty.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

}  // namespace

void wake_break_waiters() noexcept {
    if (wakeup[1] >= 0) {
        const char byte = 1;
        // A write that fails because the pipe is full loses nothing, since the pipe is readable
        // already.
        [[maybe_unused]] auto ignored = write(wakeup[1], &byte, 1);
    }
}

void drain_break_wakeup() noexcept {
    if (wakeup[0] < 0) return;
    char sink[64];
    while (read(wakeup[0], sink, sizeof sink) > 0) {
    }
}

int break_wakeup_fd() {
    return make_wakeup() ? wakeup[0] : -1;
}

}  // namespace topic_export::platform
