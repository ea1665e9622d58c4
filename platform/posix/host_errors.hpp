#pragma once

#include "platform/dos_files.hpp"

namespace topic_export::platform {

// What the failing host call was doing: a hardware failure reads as a read fault, a write
// fault or a drive that is not ready accordingly.
enum class HostCall : std::uint8_t { open, read, write, other };

// The DOS error that a host failure (an errno value) stands for.
DosError dos_error_of(int host_error, HostCall call);

}  // namespace topic_export::platform
