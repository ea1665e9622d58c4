/*
 * Waits, writes and reads on raw descriptors, going on after a signal interrupts them. The wait
 * and the write also give up on a break request; the file read does not look at it.
 */
#include "platform/posix/posix_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include "platform/break_request.hpp"
#include "platform/posix/break_wakeup.hpp"

namespace topic_export::platform {

bool wait_ready(int fd, short events) {
    for (;;) {
        if (break_requested()) return false;
        std::array<pollfd, 2> waiting{pollfd{fd, events, 0}, pollfd{break_wakeup_fd(), POLLIN, 0}};
        const nfds_t count = waiting[1].fd >= 0 ? 2 : 1;
        const int ready = poll(waiting.data(), count, count == 2 ? -1 : 100);
        if (ready < 0 && errno != EINTR) return true;
        // A wakeup alone leaves the first entry's revents at 0, so the loop goes round to the
        // break check instead of calling `fd` ready.
        if (ready > 0 && waiting[0].revents != 0) return true;
    }
}

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR && !break_requested()) continue;
        if (written < 0) return errno == EINTR ? 0 : errno;
        // Zero would leave `bytes` as it was, and the loop could turn forever.
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

std::size_t read_file_into(const char* path, std::span<char> buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        // The end of the file and a failed read stop alike: what was filled before still counts.
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return filled;
}

}  // namespace topic_export::platform
