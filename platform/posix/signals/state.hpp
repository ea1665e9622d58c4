#pragma once

#include <termios.h>

#include <csignal>

namespace topic_export::platform {

// Everything the signal handlers (handlers.cpp) touch lives in state.cpp, and nowhere else: the
// break and end requests, the break wakeup, the flags of a continue and of a resize, and the
// terminal's emergency record (its descriptor, the settings it had before the program and the
// program's own, the cursor's visibility). The handlers reach it through `request_end`,
// `restore_terminal_in_emergency`, `take_terminal_again` and `note_display_changed`; the
// terminal keeps it up to date through the `look_after_` and `note_` calls. The wakeup and the
// flags are handed to the descriptor links, whose waits alone read them (descriptor_link.hpp).
// All of them are async-signal-safe.

// Makes the pipe that becomes readable when a break is requested and hands it, with the flags,
// to the links' waits (where no pipe can be made, the waits look every so often instead).
void make_break_wakeup();

// The terminal the handlers look after, with the settings it had before the program;
// `takes_sequences`: it places its cursor and takes the cursor and colour sequences (a terminal
// without cursor addressing gets none).
void look_after_terminal(int fd, const termios& saved, bool takes_sequences) noexcept;
// Nothing to look after any more: the terminal was given back.
void stop_looking_after_terminal() noexcept;
// Whether the cursor was visible before the program: it is so again at an emergency end.
void note_visible_at_start(bool visible) noexcept;
// The program's settings now: a continue sets them again.
void note_active_settings(const termios& settings) noexcept;
// The program hid the cursor: a continue hides it again.
void note_cursor_hidden(bool hidden) noexcept;

// Holds back the signals whose handlers set the terminal while the flow sets it itself.
class TerminalSignalsHeld {
  public:
    TerminalSignalsHeld();
    ~TerminalSignalsHeld();
    TerminalSignalsHeld(const TerminalSignalsHeld&) = delete;
    TerminalSignalsHeld& operator=(const TerminalSignalsHeld&) = delete;

  private:
    sigset_t before_{};
};

// Gives the terminal its settings, cursor and pen back from a signal handler, without waiting
// for it to read.
void restore_terminal_in_emergency() noexcept;
// After a stop: the program's own settings and cursor again, and the display taken afresh at the
// next operation (the links' next wait tells `Came::continued`). In the background the
// terminal is the shell's: the wait tells `Came::continued_behind`, and the terminal is taken
// once the program is in front.
void take_terminal_again() noexcept;
// The window's size changed: taken afresh at the next operation.
void note_display_changed() noexcept;

}  // namespace topic_export::platform
