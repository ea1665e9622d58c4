#include "platform/windows/signals.hpp"

#include "platform/break_request.hpp"
#include "platform/windows/console.hpp"

namespace topic_export::platform {
namespace {

// How long the console may wait, when it closes or the session ends, for the program to give
// it back; Windows ends the process when the handler returns.
constexpr DWORD close_patience_ms = 4000;

HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
WindowsConsole* console_in_use = nullptr;

// Each ends the program as the break does; a closing console waits for it to be given back.
BOOL WINAPI on_console_control(DWORD event) {
    request_end();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(finished, close_patience_ms);
    }
    return TRUE;
}

// A fault: the console is given back, then Windows takes its own action.
LONG WINAPI on_fault(EXCEPTION_POINTERS*) {
    if (console_in_use != nullptr) console_in_use->restore();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void SignalHandlers::install() {
    ResetEvent(finished);
    SetConsoleCtrlHandler(on_console_control, TRUE);
    previous_filter_ = SetUnhandledExceptionFilter(on_fault);
    installed_ = true;
}

void SignalHandlers::remove() {
    if (!installed_) return;
    SetConsoleCtrlHandler(on_console_control, FALSE);
    SetUnhandledExceptionFilter(previous_filter_);
    SetEvent(finished);  // a closing console may go on
    installed_ = false;
}

void note_console_in_use(WindowsConsole* console) {
    console_in_use = console;
}

}  // namespace topic_export::platform
