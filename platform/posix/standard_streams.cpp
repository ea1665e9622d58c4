/*
 * Keeps the three standard descriptors occupied, then reads and writes through them. The
 * descriptors are held first, and whether standard output was open decides if StandardOutput
 * starts out already failed. An error that ends standard input is kept in a file-wide variable,
 * because the reader returns the same empty text for an error as for a plain end.
 */
#include "platform/posix/standard_streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/descriptor_link.hpp"

namespace topic_export::platform {
namespace {

// The error of the read that ended standard input, or 0 where it simply ended.
int standard_input_error = 0;

bool is_open(int fd) {
    return fcntl(fd, F_GETFD) >= 0;
}

bool hold_standard_descriptor(int fd) {
    if (is_open(fd)) return true;
    const int null = ::open("/dev/null", O_RDWR);
    // open takes the lowest free number, so it may return `fd` itself; closing it then would free
    // the number again.
    if (null >= 0 && null != fd) {
        dup2(null, fd);
        ::close(null);
    }
    return false;
}

}  // namespace

StandardDescriptors hold_standard_descriptors() {
    // In their order, so that the lowest closed number is taken first.
    hold_standard_descriptor(STDIN_FILENO);
    const bool output_open = hold_standard_descriptor(STDOUT_FILENO);
    return StandardDescriptors{output_open, hold_standard_descriptor(STDERR_FILENO)};
}

StandardOutput::StandardOutput(bool open) : failure_(open ? 0 : EBADF) {}

void StandardOutput::write(std::string_view bytes) {
    // After a failure later writes do nothing, so the error reported is the first one, EBADF for
    // an output closed at the start.
    if (failure_ == 0) failure_ = DescriptorLink(STDOUT_FILENO).write_all(bytes);
}

std::optional<std::string> StandardOutput::failure() const {
    if (failure_ == 0) return std::nullopt;
    return std::string(std::strerror(failure_));
}

std::optional<std::string> read_unattended() {
    static const bool seekable = lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
    const DescriptorLink input(STDIN_FILENO);
    if (input.wait(Awaited{.input = true}, Deadline::never()) == Came::wakeup) return std::nullopt;
    char chunk[4096];
    // A pipe cannot give bytes back, so it is read in chunks of up to 4096; a file's offset moves
    // only past the byte used.
    const Transfer got = input.read_some(std::span(chunk, seekable ? 1 : sizeof chunk));
    if (got.would_wait) return std::nullopt;
    if (got.error != 0) standard_input_error = got.error;
    if (got.ended()) return std::string();  // the end of the input, or an input that failed
    return std::string(chunk, got.bytes);
}

bool is_journal_stream(int fd) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0;
    unsigned long long inode = 0;
    struct stat named {};
    // Both numbers must parse and match, since an inherited variable may name a stream that `fd`
    // no longer is.
    return stream != nullptr && std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 &&
           fstat(fd, &named) == 0 && named.st_dev == device && named.st_ino == inode;
}

std::optional<std::string> standard_input_failure() {
    if (standard_input_error == 0) return std::nullopt;
    return std::string(std::strerror(standard_input_error));
}

}  // namespace topic_export::platform
