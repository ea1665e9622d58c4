#include "platform/windows/standard_streams.hpp"

#include "platform/windows/break_wakeup.hpp"

namespace topic_export::platform {

DWORD write_handle(DWORD which, std::string_view bytes) {
    const HANDLE handle = GetStdHandle(which);
    while (!bytes.empty() && handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            return GetLastError();
        }
        if (written == 0) return ERROR_WRITE_FAULT;
        bytes.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}

std::string message_of(DWORD error) {
    char text[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.')) {
        --length;
    }
    if (length == 0) return "Windows error " + std::to_string(error);
    return std::string(text, length);
}

void StandardOutput::write(std::string_view bytes) {
    if (error_ != ERROR_SUCCESS) return;  // the rest of the run goes on without it
    error_ = write_handle(STD_OUTPUT_HANDLE, bytes);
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
            WaitForSingleObject(break_wakeup_event(), 10);
            return std::nullopt;
        }
    }
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(input, chunk, sizeof chunk, &got, nullptr) || got == 0) return std::string();
    return std::string(chunk, got);
}

}  // namespace topic_export::platform
