#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace topic_export::platform {

// Writes all of `bytes` to a standard handle (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) while it
// takes them.
void write_handle(DWORD which, std::string_view bytes);

// Standard input for a run without a console. A pipe is looked at until it has bytes, so that
// a break request ends the wait (nothing); a pipe that cannot be looked at (Wine's pipes from
// Unix) and a file are read at once. An empty text is the end of the input.
std::optional<std::string> read_unattended();

}  // namespace topic_export::platform
