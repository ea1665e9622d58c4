#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/wait.hpp"

namespace topic_export::platform {

// What a wait is for. `wakeup`: a break request ends it too; `display` (the terminal's waits):
// so does a continue after a stop or a resize, which only such a wait takes.
struct Awaited {
    bool input = false;
    bool output = false;
    bool wakeup = true;
    bool display = false;
};

// What the signal handlers leave for the waits: the descriptor a break request makes readable,
// and the flags that a continue (`continued_in_front`, or `continued_behind` in the background)
// and a resize set. The handlers' state hands them to the links when it makes the wakeup; from
// then on only the links' waits read and clear the flags.
struct SignalNews {
    static constexpr std::sig_atomic_t continued_in_front = 1;
    static constexpr std::sig_atomic_t continued_behind = 2;

    int wakeup_fd = -1;
    volatile std::sig_atomic_t* continued = nullptr;
    volatile std::sig_atomic_t* resized = nullptr;
};
void hand_news_to_links(const SignalNews& news) noexcept;

// One read or write: `bytes` moved; `would_wait` when nothing could move now (the descriptor
// is not ready, or a signal came first); otherwise, with no bytes, the end: `error` is the
// host's error number, 0 for the end of the input.
struct Transfer {
    std::size_t bytes = 0;
    bool would_wait = false;
    int error = 0;

    bool ended() const { return bytes == 0 && !would_wait; }
};

// The program's every read, write and wait on a descriptor that is not a regular file: the
// terminal, standard input and output, a device or pipe opened by name (and a terminal's window
// size and queues). It never owns the descriptor. Reads and writes are async-signal-safe and
// keep errno as it was.
class DescriptorLink {
  public:
    explicit DescriptorLink(int fd) : fd_(fd) {}
    int fd() const { return fd_; }

    Transfer read_some(std::span<char> buffer) const noexcept;
    Transfer write_some(std::string_view bytes) const noexcept;
    // Writes all of `bytes`, waiting for a descriptor that is not ready. A descriptor that takes
    // nothing more (a terminal that hung up, a closed stream, a full disk) ends it with its
    // error number; a break request that cuts it short ends it without one (0).
    int write_all(std::string_view bytes) const;
    // How many bytes wait to be read (0 where it cannot be told).
    std::size_t bytes_waiting() const noexcept;
    // A terminal's window in columns and rows; nothing where it cannot be told.
    struct WindowSize {
        int columns;
        int rows;
    };
    std::optional<WindowSize> window_size() const noexcept;
    // What waits in a terminal's queues is dropped: the bytes not yet written, and with
    // `unread_too` those typed and not yet read (async-signal-safe).
    void drop_queued(bool unread_too) const noexcept;
    // Waits for what is awaited, or for the deadline, and tells which came first (a poll that
    // fails is a hang-up). Where no break wakeup could be made, a wakeup is looked for every so
    // often instead.
    Came wait(Awaited awaited, Deadline deadline) const;
    // What a `display` wait would tell of the signals' news now, without waiting and without a
    // call to the system (`Came::deadline`: nothing came); for a program busy between waits.
    Came look() const noexcept;

  private:
    int fd_;
};

}  // namespace topic_export::platform
