/*
 * Fills a caller's buffer from the start of a file, keeping whatever arrived before the end or a
 * failure.
 */
#include "platform/posix/file_reading.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace topic_export::platform {

std::size_t read_file_into(const char* path, std::span<char> buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        // End of file and a read error both stop here, so either returns the shorter count.
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return filled;
}

}  // namespace topic_export::platform
