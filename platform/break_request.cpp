#include "platform/break_request.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

namespace topic_export::platform {
namespace {

volatile std::sig_atomic_t requested = 0;
volatile std::sig_atomic_t end_requested = 0;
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

void wake() noexcept {
    if (wakeup[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] auto ignored = write(wakeup[1], &byte, 1);
    }
}

}  // namespace

void request_break() noexcept {
    requested = 1;
    wake();
}

void request_end() noexcept {
    end_requested = 1;
    wake();
}

bool break_requested() noexcept {
    return requested != 0 || end_requested != 0;
}

void clear_break_request() noexcept {
    requested = 0;
    if (end_requested == 0) drain_break_wakeup();
}

void clear_every_request() noexcept {
    requested = 0;
    end_requested = 0;
    drain_break_wakeup();
}

int break_wakeup_fd() {
    return make_wakeup() ? wakeup[0] : -1;
}

void drain_break_wakeup() noexcept {
    if (wakeup[0] < 0) return;
    char sink[64];
    while (read(wakeup[0], sink, sizeof sink) > 0) {
    }
}

}  // namespace topic_export::platform
