#include "platform/posix/standard_streams.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_io.hpp"

namespace topic_export::platform {
namespace {

// The error of the read that ended standard input, or 0 where it simply ended.
int standard_input_error = 0;

bool is_open(int fd) {
    return fcntl(fd, F_GETFD) >= 0;
}

}  // namespace

bool hold_standard_descriptor(int fd) {
    if (is_open(fd)) return true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
        dup2(null, fd);
        ::close(null);
    }
    return false;
}

StandardOutput::StandardOutput(bool open) : failure_(open ? 0 : EBADF) {}

void StandardOutput::write(std::string_view bytes) {
    if (failure_ == 0) failure_ = write_all(STDOUT_FILENO, bytes);
}

std::optional<std::string> StandardOutput::failure() const {
    if (failure_ == 0) return std::nullopt;
    return std::string(std::strerror(failure_));
}

std::optional<std::string> read_unattended() {
    static const bool seekable = lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
    if (!wait_ready(STDIN_FILENO, POLLIN)) return std::nullopt;
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, seekable ? 1 : sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return std::nullopt;
    if (got < 0) standard_input_error = errno;
    if (got <= 0) return std::string();  // the end of the input, or an input that failed
    return std::string(chunk, static_cast<std::size_t>(got));
}

bool is_journal_stream(int fd) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0;
    unsigned long long inode = 0;
    struct stat named {};
    return stream != nullptr && std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 &&
           fstat(fd, &named) == 0 && named.st_dev == device && named.st_ino == inode;
}

std::optional<std::string> standard_input_failure() {
    if (standard_input_error == 0) return std::nullopt;
    return std::string(std::strerror(standard_input_error));
}

}  // namespace topic_export::platform
