#pragma once

#include <termios.h>

#include <csignal>
#include <string_view>

namespace topic_export::platform {

// The terminal among the shell's jobs: whether the program may use it now, the job's stop, and
// every piece of state a signal handler may touch. The handlers (signals.cpp) reach that state
// only through `restore_terminal_in_emergency`, `take_terminal_again` and
// `note_display_changed`; the terminal sets it through the `look_after_` and `note_` calls and
// takes what the handlers noted through the `take_` calls. All of them are async-signal-safe.

// Whether this process's group is the terminal's foreground job: only then may it set the
// terminal (from the background the kernel would stop it with SIGTTOU). A terminal that is not
// the process's controlling terminal counts as in front.
bool in_foreground(int fd) noexcept;
// The terminal is this session's controlling terminal: the kernel turns its quit and suspend
// keys into signals for the foreground job.
bool is_controlling_terminal(int fd) noexcept;
// The process leads its own group: a job-control shell made it a job (or the first process of
// a pipeline) of its own.
bool leads_its_group();
// No shell of the session could continue the process's group after a stop.
bool process_group_orphaned() noexcept;
// The signal's action is to ignore it: ignored on purpose when the program started.
bool signal_ignored(int signal);
// The suspend key may stop the job: a shell could continue it (the group is not orphaned) and
// the stop was not ignored on purpose at the start (trap '' TSTP).
bool job_can_stop();
// Stops the whole job as the terminal's suspend key does; returns once it is continued. The
// terminal is to be given back before.
void stop_job();
// Started in the background, the program waits here to be brought forward before it asks or
// draws anything.
void wait_for_foreground(int fd);
// Output paused by the user's Ctrl+S flows again.
void resume_output(int fd) noexcept;
// The bytes that give the terminal back are the last it gets, whatever waits in its queue.
void write_restoring(int fd, std::string_view bytes) noexcept;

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
// The program's settings wait until it is the terminal's foreground job again.
void note_settings_pending() noexcept;
bool settings_pending() noexcept;
// A resize or a continue happened since the last look (told once).
bool take_display_changed() noexcept;
// A continue after a stop happened: the question is to be shown again (told once by
// `take_continued`; `continued_pending` looks without taking it).
bool take_continued() noexcept;
bool continued_pending() noexcept;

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
// for it to read (async-signal-safe).
void restore_terminal_in_emergency() noexcept;
// After a stop: the program's own settings and cursor again, and the display taken afresh at the
// next operation (async-signal-safe).
void take_terminal_again() noexcept;
// The window's size changed: taken afresh at the next operation (async-signal-safe).
void note_display_changed() noexcept;

}  // namespace topic_export::platform
