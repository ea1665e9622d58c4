#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace topic_export::platform {

// A standard handle (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE) is a console.
bool is_console(DWORD which);

// Writes all of the text `bytes`, in `code_page`, to a standard handle as Windows programs
// write text: to a console in its own characters whatever its code page, to a file or a pipe
// as they are with CR LF line ends. Gives the Win32 error that stopped it, ERROR_SUCCESS when
// all went.
DWORD write_handle(DWORD which, std::string_view bytes, unsigned code_page = CP_ACP);

// A Win32 error in Windows' words, without its final full stop.
std::string message_of(DWORD error);

// Standard output: the first error that stops a write is kept, and nothing more is written.
class StandardOutput {
  public:
    // The code page the bytes written are in.
    void use_code_page(unsigned code_page) { code_page_ = code_page; }
    void write(std::string_view bytes);
    std::optional<std::string> failure() const;

  private:
    unsigned code_page_ = CP_ACP;
    DWORD error_ = ERROR_SUCCESS;
};

// Standard input for a run without a console. A pipe is looked at until it has bytes, so that
// a break request ends the wait (nothing); a pipe that cannot be looked at (Wine's pipes from
// Unix) and a file are read at once. An empty text is the end of the input.
std::optional<std::string> read_unattended();

}  // namespace topic_export::platform
