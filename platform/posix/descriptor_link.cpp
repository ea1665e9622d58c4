/*
 * Moves bytes through one descriptor and waits on it, turning what read, write and poll give back
 * into Transfer and Came values. write_all goes round write_some and wait until everything is
 * taken, an error ends it or a break cuts it short. Each wait checks for a break request and the
 * signals' news before it polls. All links share one record, handed_news, which hand_news_to_links
 * must fill before a wait can tell of a resize or a continue.
 */
#include "platform/posix/descriptor_link.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <optional>

#include "platform/break_request.hpp"

namespace topic_export::platform {
namespace {

// Until it is filled it holds no descriptor and null flags: display waits then have no news to
// tell, and a break is found by looking at intervals.
SignalNews handed_news;

// A continue or a resize the handlers noted since the last look, taken.
std::optional<Came> take_display_news() noexcept {
    if (handed_news.continued != nullptr && *handed_news.continued != 0) {
        // The value must be read before the flag is cleared, since it tells front from behind.
        // With a resize noted too, this call gives the continue and the next call the resize.
        const bool behind = *handed_news.continued == SignalNews::continued_behind;
        *handed_news.continued = 0;
        return behind ? Came::continued_behind : Came::continued;
    }
    if (handed_news.resized != nullptr && *handed_news.resized != 0) {
        *handed_news.resized = 0;
        return Came::resized;
    }
    return std::nullopt;
}

// A read's or write's count as a transfer, errno left as it was.
Transfer transfer_of(ssize_t count, int saved_errno) noexcept {
    // A count of 0 changes nothing here, and a Transfer with no bytes, no wait and no error is the
    // end of the input.
    Transfer done;
    if (count > 0) {
        done.bytes = static_cast<std::size_t>(count);
    } else if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
        done.would_wait = true;
    } else if (count < 0) {
        done.error = errno;
    }
    errno = saved_errno;
    return done;
}

int poll_timeout(Deadline deadline) {
    const auto left = deadline.left();
    if (!left) return -1;
    return static_cast<int>(std::min<long long>(left->count(), INT_MAX));
}

}  // namespace

void hand_news_to_links(const SignalNews& news) noexcept {
    handed_news = news;
}

Transfer DescriptorLink::read_some(std::span<char> buffer) const noexcept {
    const int saved_errno = errno;
    return transfer_of(::read(fd_, buffer.data(), buffer.size()), saved_errno);
}

Transfer DescriptorLink::write_some(std::string_view bytes) const noexcept {
    const int saved_errno = errno;
    Transfer done = transfer_of(::write(fd_, bytes.data(), bytes.size()), saved_errno);
    // A write that takes nothing and gives no error cannot go on.
    if (done.ended() && done.error == 0 && !bytes.empty()) done.error = EIO;
    return done;
}

int DescriptorLink::write_all(std::string_view bytes) const {
    while (!bytes.empty()) {
        const Transfer done = write_some(bytes);
        if (done.ended()) return done.error;
        // Of 10 bytes with 4 taken, 6 go round again. When nothing could move, this removes 0
        // bytes and the wait below decides; a hang-up it tells of goes round too, so that the next
        // write gives the error number.
        bytes.remove_prefix(done.bytes);
        if (done.would_wait && (break_requested() ||
                                wait(Awaited{.output = true}, Deadline::never()) == Came::wakeup)) {
            return 0;
        }
    }
    return 0;
}

std::size_t DescriptorLink::bytes_waiting() const noexcept {
    const int saved_errno = errno;
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
    errno = saved_errno;
    return static_cast<std::size_t>(waiting);
}

std::optional<DescriptorLink::WindowSize> DescriptorLink::window_size() const noexcept {
    const int saved_errno = errno;
    winsize size{};
    // A terminal can answer with success and a size of 0 by 0, which counts as not told.
    const bool told = ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
    errno = saved_errno;
    if (!told) return std::nullopt;
    return WindowSize{size.ws_col, size.ws_row};
}

void DescriptorLink::drop_queued(bool unread_too) const noexcept {
    const int saved_errno = errno;
    tcflush(fd_, unread_too ? TCIOFLUSH : TCOFLUSH);
    errno = saved_errno;
}

Came DescriptorLink::look() const noexcept {
    return take_display_news().value_or(Came::deadline);
}

Came DescriptorLink::wait(Awaited awaited, Deadline deadline) const {
    const int wakeup = awaited.wakeup ? handed_news.wakeup_fd : -1;
    const bool looks_for_break = awaited.wakeup && wakeup < 0;
    const auto events =
        static_cast<short>((awaited.input ? POLLIN : 0) | (awaited.output ? POLLOUT : 0));
    for (;;) {
        // Looked at before each poll, so a break wins over input that is already there.
        if (awaited.wakeup && break_requested()) return Came::wakeup;
        if (awaited.display) {
            if (const auto news = take_display_news()) return *news;
        }
        // Without a wakeup descriptor the second entry is not passed to poll, and its revents
        // stays 0 for the test below.
        std::array<pollfd, 2> waiting{pollfd{fd_, events, 0}, pollfd{wakeup, POLLIN, 0}};
        const Deadline until =
            looks_for_break ? deadline.sooner(Deadline::after(no_wakeup_look_interval)) : deadline;
        const int ready = poll(waiting.data(), wakeup >= 0 ? 2 : 1, poll_timeout(until));
        // A signal's news is looked at above.
        if (ready < 0 && errno == EINTR && awaited.display) continue;
        if (ready < 0) return errno == EINTR ? Came::interrupted : Came::hangup;
        if (ready == 0) {
            if (deadline.passed()) return Came::deadline;
            continue;  // the look for a break request, or a timeout rounded short
        }
        if (waiting[1].revents != 0) return Came::wakeup;
        const short came = waiting[0].revents;
        // Input comes before the hang-up: a pipe whose writer has gone can show both, and its last
        // bytes are still to be read.
        if ((came & POLLIN) != 0) return Came::input;
        if ((came & POLLOUT) != 0) return Came::output;
        return Came::hangup;  // POLLHUP, POLLERR or POLLNVAL alone
    }
}

}  // namespace topic_export::platform
