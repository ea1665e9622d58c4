#pragma once

#include <string_view>

namespace topic_export::platform {

// Writes all of `bytes`, going on after interruptions; a descriptor that takes nothing more (a
// terminal that hung up, a closed stream) ends the write quietly, and so does a request to end
// that cuts short a write waiting for a reader.
void write_all(int fd, std::string_view bytes);

}  // namespace topic_export::platform
