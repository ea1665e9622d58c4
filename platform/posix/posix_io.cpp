#include "platform/posix/posix_io.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/break_request.hpp"

namespace topic_export::platform {

int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR && !break_requested()) continue;
        if (written < 0) return errno == EINTR ? 0 : errno;
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace topic_export::platform
