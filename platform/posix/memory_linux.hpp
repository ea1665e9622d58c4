#pragma once

#include <cstdint>

namespace topic_export::platform {

// The largest block the process could grow to: what its address-space and data limits leave
// of them (less what it holds, from /proc/self/status), and what memory the system has
// available (/proc/meminfo). Linux's own files: another POSIX host needs its own probe.
std::uint64_t memory_the_process_can_get();

}  // namespace topic_export::platform
