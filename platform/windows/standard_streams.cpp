#include "platform/windows/standard_streams.hpp"

#include "platform/windows/break_wakeup.hpp"

namespace topic_export::platform {

void write_handle(DWORD which, std::string_view bytes) {
    const HANDLE handle = GetStdHandle(which);
    while (!bytes.empty() && handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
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
