#pragma once

#include <string>

#include <windows.h>

namespace topic_export::platform {

class WindowsConsole;

// Everything the console-control handler and the fault filter touch is kept in signals.cpp:
// the break and end requests, their wakeup event, the event that ended the run and the console
// a fault gives back.
//
// Windows' signals while the program runs: Ctrl+Break, Ctrl+C sent from outside, the console
// window closing, log-off and shutdown end the program as the break does; a fault gives the
// console back before Windows takes its own action.
class SignalHandlers {
  public:
    void install();
    void remove();

  private:
    LPTOP_LEVEL_EXCEPTION_FILTER previous_filter_ = nullptr;
    bool installed_ = false;
};

// The console control event that a request to end numbered `number` came from, by its name
// ("CTRL_C_EVENT").
std::string control_event_name(int number);

// The event that is set when a break is requested, for a wait beside the handle a call waits
// on; reset when the requests are cleared.
HANDLE break_wakeup_event();

// The console a fault gives back (nothing while there is none).
void note_console_in_use(WindowsConsole* console);

}  // namespace topic_export::platform
