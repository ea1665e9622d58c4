#pragma once

#include <cstddef>
#include <span>

namespace topic_export::platform {

// As much of a file as `buffer` holds, going on after interruptions: how many bytes were read;
// 0 for a file that cannot be read.
std::size_t read_file_into(const char* path, std::span<char> buffer);

}  // namespace topic_export::platform
