/*
 * Opens the console device for input and for output, gives one handle to each half and closes both
 * at the end. A resize arrives as an input event but is answered by measuring the output window
 * again, so the two halves meet in ask_cursor_if_changed.
 */
#include "platform/windows/console.hpp"

namespace topic_export::platform {
namespace {

HANDLE open_console_device(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

std::unique_ptr<WindowsConsole> WindowsConsole::open() {
    // The console itself, whatever the standard handles were redirected to.
    const HANDLE input = open_console_device(L"CONIN$");
    const HANDLE output = open_console_device(L"CONOUT$");
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Each handle must open and also answer as a console. No object owns them yet, so a
    // half-successful open is closed here.
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(input, &mode) || !GetConsoleScreenBufferInfo(output, &info)) {
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        return nullptr;
    }
    return std::unique_ptr<WindowsConsole>(new WindowsConsole(input, output));
}

WindowsConsole::WindowsConsole(HANDLE input, HANDLE output)
    : input_handle_(input), output_handle_(output), input_(input), output_(output) {}

WindowsConsole::~WindowsConsole() {
    // Restoring writes through both handles, so it comes before they are closed.
    restore();
    CloseHandle(input_handle_);
    CloseHandle(output_handle_);
}

std::optional<CellPosition> WindowsConsole::ask_cursor_if_changed() {
    if (!input_.take_resized()) return std::nullopt;
    return output_.take_window_again();
}

void WindowsConsole::restore() {
    if (restored_) return;
    restored_ = true;
    output_.restore();
    input_.restore();
}

}  // namespace topic_export::platform
