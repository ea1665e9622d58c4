#pragma once

#include <windows.h>

#include "platform/dos_files.hpp"

namespace topic_export::platform {

// The DOS error that a Win32 error stands for: Win32 error codes are DOS's extended error
// codes, and the hardware failures among them (19 write-protected to 31 general failure) go
// through the hardware-failure path with their critical-error code.
DosError dos_error_of_win32(DWORD error);
// A full disk, as Win32 reports it for a create or a write.
bool is_full_disk(DWORD error);

}  // namespace topic_export::platform
