#include "platform/windows/signals.hpp"

#include "platform/break_request.hpp"
#include "platform/windows/console.hpp"

namespace topic_export::platform {
namespace {

// How long the console may wait, when it closes or the session ends, for the program to give
// it back; Windows ends the process when the handler returns.
constexpr DWORD close_patience_ms = 4000;

BreakRequestFlags requests;
// Made before the handlers are installed: the console-control handler only sets it.
HANDLE wakeup = CreateEventW(nullptr, TRUE, FALSE, nullptr);
HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
WindowsConsole* console_in_use = nullptr;

// Each console control event ends the program as the break does. Unattended it ends it with
// 128 + a number of its own, as a signal does on Linux: Ctrl+C as SIGINT (130), Ctrl+Break as
// SIGBREAK (149), a closed console as a hangup (129), a logoff or shutdown as SIGTERM (143).
struct ControlEvent {
    DWORD event;
    int number;
    const char* name;
};
constexpr ControlEvent control_events[] = {
    {CTRL_C_EVENT, 2, "CTRL_C_EVENT"},
    {CTRL_BREAK_EVENT, 21, "CTRL_BREAK_EVENT"},
    {CTRL_CLOSE_EVENT, 1, "CTRL_CLOSE_EVENT"},
    {CTRL_LOGOFF_EVENT, 15, "CTRL_LOGOFF_EVENT"},
    {CTRL_SHUTDOWN_EVENT, 15, "CTRL_SHUTDOWN_EVENT"},
};
// The event that ended the run, for its report.
volatile LONG ending_event = -1;

// A closing console waits for the program to be given back.
BOOL WINAPI on_console_control(DWORD event) {
    int number = 0;
    for (const auto& known : control_events) {
        if (known.event == event) number = known.number;
    }
    InterlockedCompareExchange(&ending_event, static_cast<LONG>(event), -1);
    request_end(number);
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

BreakRequestFlags& break_request_flags() noexcept {
    return requests;
}

void wake_break_waiters() noexcept {
    if (wakeup != nullptr) SetEvent(wakeup);
}

void drain_break_wakeup() noexcept {
    if (wakeup != nullptr) ResetEvent(wakeup);
}

HANDLE break_wakeup_event() {
    return wakeup;
}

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

std::string control_event_name(int number) {
    for (const auto& known : control_events) {
        if (known.number == number && static_cast<LONG>(known.event) == ending_event) {
            return known.name;
        }
    }
    for (const auto& known : control_events) {
        if (known.number == number) return known.name;
    }
    return "console control event " + std::to_string(number);
}

void note_console_in_use(WindowsConsole* console) {
    console_in_use = console;
}

}  // namespace topic_export::platform
