#pragma once

#include <cstdint>

namespace topic_export::platform {

// The least of what the system has available and what the job lets the process commit, less
// what the host program takes beyond what it holds when memory is checked.
std::uint64_t memory_the_process_can_get();

}  // namespace topic_export::platform
