#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/deadline.hpp"

namespace topic_export::platform {

// What a wait is for. `wakeup`: a break request ends it too.
struct Awaited {
    bool input = false;
    bool output = false;
    bool wakeup = true;
};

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
// terminal, standard input and output, a device or pipe opened by name. It never owns the
// descriptor. Reads and writes are async-signal-safe and keep errno as it was.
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
    // Waits for what is awaited, or for the deadline, and tells which came first (a poll that
    // fails is a hang-up). Where no break wakeup could be made, a wakeup is looked for every so
    // often instead.
    Came wait(Awaited awaited, Deadline deadline) const;

  private:
    int fd_;
};

}  // namespace topic_export::platform
