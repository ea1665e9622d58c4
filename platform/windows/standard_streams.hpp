#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace topic_export::platform {

// Writes all of `bytes` to a standard handle (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) while it
// takes them; gives the Win32 error that stopped it, ERROR_SUCCESS when all went.
DWORD write_handle(DWORD which, std::string_view bytes);

// A Win32 error in Windows' words, without its final full stop.
std::string message_of(DWORD error);

// Standard output: the first error that stops a write is kept, and nothing more is written.
class StandardOutput {
  public:
    void write(std::string_view bytes);
    std::optional<std::string> failure() const;

  private:
    DWORD error_ = ERROR_SUCCESS;
};

// Standard input for a run without a console. A pipe is looked at until it has bytes, so that
// a break request ends the wait (nothing); a pipe that cannot be looked at (Wine's pipes from
// Unix) and a file are read at once. An empty text is the end of the input.
std::optional<std::string> read_unattended();

}  // namespace topic_export::platform
