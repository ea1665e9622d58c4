#include "platform/posix/break_wakeup.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/break_request.hpp"

namespace topic_export::platform {
namespace {

int wakeup[2] = {-1, -1};

bool make_wakeup() {
    if (wakeup[0] >= 0) return true;
    if (pipe(wakeup) != 0) return false;
    for (int fd : wakeup) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

}  // namespace

void wake_break_waiters() noexcept {
    if (wakeup[1] >= 0) {
        const char byte = 1;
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

bool wait_ready(int fd, short events) {
    for (;;) {
        if (break_requested()) return false;
        std::array<pollfd, 2> waiting{pollfd{fd, events, 0}, pollfd{break_wakeup_fd(), POLLIN, 0}};
        const nfds_t count = waiting[1].fd >= 0 ? 2 : 1;
        const int ready = poll(waiting.data(), count, count == 2 ? -1 : 100);
        if (ready < 0 && errno != EINTR) return true;
        if (ready > 0 && waiting[0].revents != 0) return true;
    }
}

}  // namespace topic_export::platform
