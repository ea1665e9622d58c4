#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace topic_export::platform {

// Waits until `fd` can take or give bytes (`events` as for poll), or until a break is
// requested (false). A wait that fails counts as ready, so that the call itself tells what
// fails. Without a break wakeup the break request is looked at every tenth of a second.
bool wait_ready(int fd, short events);

// Writes all of `bytes`, going on after interruptions. A descriptor that takes nothing more (a
// terminal that hung up, a closed stream, a full disk) ends the write with its error number; a
// request to end that cuts short a write waiting for a reader ends it without one (0).
int write_all(int fd, std::string_view bytes);

// As much of a file as `buffer` holds, going on after interruptions: how many bytes were read;
// 0 for a file that cannot be read.
std::size_t read_file_into(const char* path, std::span<char> buffer);

}  // namespace topic_export::platform
