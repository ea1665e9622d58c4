#include "platform/windows/standard_streams.hpp"

#include <chrono>

#include "platform/windows/wait.hpp"

namespace topic_export::platform {

namespace {

// How often a pipe that cannot be waited on is looked at for the replies.
constexpr std::chrono::milliseconds pipe_look_interval{10};

// Writes all of `bytes` to a handle while it takes them.
DWORD write_bytes(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            return GetLastError();
        }
        // A write that succeeds without taking a byte would repeat this loop for ever, so it
        // counts as an error.
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}

}  // namespace

// GetConsoleMode fails on a file or a pipe, so its success is the answer and the mode itself is
// not used.
bool is_console(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

DWORD write_handle(DWORD which, std::string_view bytes, unsigned code_page) {
    const HANDLE handle = GetStdHandle(which);
    // A process may have no such handle; that counts as success, so it is not reported as a failed
    // write.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || bytes.empty()) {
        return ERROR_SUCCESS;
    }
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // A console shows its own characters whatever its code page: the wide-character call.
        const int size = static_cast<int>(bytes.size());
        // One unit per byte is room enough for UTF-8: its longest form, four bytes, gives two
        // units.
        std::wstring wide(bytes.size(), L'\0');
        const int length = MultiByteToWideChar(code_page, 0, bytes.data(), size, wide.data(), size);
        DWORD written = 0;
        if (length <= 0 ||
            !WriteConsoleW(handle, wide.data(), static_cast<DWORD>(length), &written, nullptr)) {
            return GetLastError();
        }
        return ERROR_SUCCESS;
    }
    // A file or a pipe gets the line ends of Windows' text files.
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16);
    for (const char c : bytes) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return write_bytes(handle, text);
}

std::string message_of(DWORD error) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    // System messages end in a full stop and a line end: "Access is denied." with CR LF comes out
    // as "Access is denied".
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        --length;
    }
    if (length == 0) return "Windows error " + std::to_string(error);
    return std::string(text, length);
}

void StandardOutput::write(std::string_view bytes) {
    if (error_ != ERROR_SUCCESS) return;  // the rest of the run goes on without it
    error_ = write_handle(STD_OUTPUT_HANDLE, bytes, code_page_);
}

std::optional<std::string> StandardOutput::failure() const {
    if (error_ == ERROR_SUCCESS) return std::nullopt;
    return message_of(error_);
}

std::optional<std::string> read_unattended() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::string();
    if (GetFileType(input) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
            // The writer closed it: the end of the input.
            if (GetLastError() == ERROR_BROKEN_PIPE) return std::string();
        } else if (available == 0) {
            wait_for(nullptr, Deadline::after(pipe_look_interval));
            return std::nullopt;
        }
    }
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(input, chunk, sizeof chunk, &got, nullptr) || got == 0) return std::string();
    return std::string(chunk, got);
}

}  // namespace topic_export::platform
