#include "platform/posix/job_control.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/break_request.hpp"
#include "platform/posix/ansi_sequences.hpp"

namespace topic_export::platform {
namespace {

// What a signal handler needs to give the terminal back and to take it again.
int emergency_fd = -1;
termios emergency_settings;
termios emergency_active;
bool emergency_visible = true;
bool emergency_sequences = true;
volatile std::sig_atomic_t emergency_hidden = 0;
volatile std::sig_atomic_t display_changed = 0;
// Continued after a stop: the question is shown again.
volatile std::sig_atomic_t continued_after_stop = 0;
// The program's settings wait to be set until it is the terminal's foreground job again.
volatile std::sig_atomic_t settings_pending_now = 0;

// Writes from a signal handler or at the end: never waits for a terminal that does not read.
bool write_without_waiting(int fd, std::string_view bytes) noexcept {
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

bool in_foreground(int fd) noexcept {
    const int saved_errno = errno;
    const pid_t group = tcgetpgrp(fd);
    // A terminal that is not this session's controlling terminal has no foreground job: no
    // shell shares it by job control, and it is the program's whenever it runs.
    const bool front = group == getpgrp() || (group < 0 && errno == ENOTTY);
    errno = saved_errno;
    return front;
}

bool is_controlling_terminal(int fd) noexcept {
    return tcgetsid(fd) == getsid(0);
}

bool leads_its_group() {
    return getpgrp() == getpid();
}

bool process_group_orphaned() noexcept {
    // The session's leader has no parent inside the session; a parent in another group of the
    // session is the shell that can continue the job. Anything else the kernel tells apart
    // when the stop comes.
    if (getsid(0) == getpid()) return true;
    const pid_t parent = getppid();
    return parent == 1 || getsid(parent) != getsid(0);
}

bool signal_ignored(int signal) {
    struct sigaction now {};
    return sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

bool job_can_stop() {
    return !process_group_orphaned() && !signal_ignored(SIGTSTP);
}

void stop_job() {
    // The whole job stops in one signal, as for the terminal's own suspend key, this process as
    // the call returns. A shell that knows only the script around the program continues the job
    // once the script stopped: a stop of this process that came later (from a handler) would
    // outlive that continue, and the job would hang; a pending stop is cancelled by it.
    struct sigaction own {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &own);
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &own, nullptr);
}

// Output paused by the user's Ctrl+S flows again. TCOON alone undoes only a TCOOFF (Linux
// keeps the two stops apart), so the output is stopped by the program first (async-signal-safe).
void resume_output(int fd) noexcept {
    tcflow(fd, TCOOFF);
    tcflow(fd, TCOON);
}

// The bytes that give the terminal back its cursor and colours are the last it gets: paused
// output is resumed, and when the terminal does not read, what waits in its queue is dropped
// to make room for them (async-signal-safe).
void write_restoring(int fd, std::string_view bytes) noexcept {
    resume_output(fd);
    if (write_without_waiting(fd, bytes)) return;
    tcflush(fd, TCOFLUSH);
    write_without_waiting(fd, bytes);
}

// Started in the background, the program waits to be brought forward before it asks or draws
// anything, as full-screen programs do: until then the terminal is the shell's. Nothing could
// bring an orphaned job forward, and a stop for input ignored on purpose stays ignored.
void wait_for_foreground(int fd) {
    sigset_t blocked{};
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    if (sigismember(&blocked, SIGTTIN) == 1) return;  // a stop held back would never come
    while (!in_foreground(fd) && tcgetpgrp(fd) > 0 && !process_group_orphaned() &&
           !signal_ignored(SIGTTIN) && !break_requested()) {
        kill(0, SIGTTIN);  // stops the job as a read from the background would
    }
}

TerminalSignalsHeld::TerminalSignalsHeld() {
    sigset_t held{};
    sigemptyset(&held);
    sigaddset(&held, SIGCONT);
    sigaddset(&held, SIGTSTP);
    sigprocmask(SIG_BLOCK, &held, &before_);
}

TerminalSignalsHeld::~TerminalSignalsHeld() {
    sigprocmask(SIG_SETMASK, &before_, nullptr);
}

void look_after_terminal(int fd, const termios& saved, bool takes_sequences) noexcept {
    emergency_settings = saved;
    emergency_sequences = takes_sequences;
    emergency_fd = fd;
}

void stop_looking_after_terminal() noexcept {
    emergency_fd = -1;
}

void note_visible_at_start(bool visible) noexcept {
    emergency_visible = visible;
}

void note_active_settings(const termios& settings) noexcept {
    emergency_active = settings;
}

void note_cursor_hidden(bool hidden) noexcept {
    emergency_hidden = hidden ? 1 : 0;
}

void note_settings_pending() noexcept {
    settings_pending_now = 1;
}

bool settings_pending() noexcept {
    return settings_pending_now != 0;
}

bool take_display_changed() noexcept {
    if (display_changed == 0) return false;
    display_changed = 0;
    return true;
}

bool take_continued() noexcept {
    if (continued_after_stop == 0) return false;
    continued_after_stop = 0;
    return true;
}

bool continued_pending() noexcept {
    return continued_after_stop != 0;
}

void restore_terminal_in_emergency() noexcept {
    if (emergency_fd < 0 || !in_foreground(emergency_fd)) return;
    if (emergency_sequences) {
        write_restoring(emergency_fd, restoring_sequence(emergency_visible));
    } else {
        resume_output(emergency_fd);
    }
    tcsetattr(emergency_fd, TCSANOW, &emergency_settings);
}

void take_terminal_again() noexcept {
    if (emergency_fd < 0) return;
    // Continued in the background, the terminal is the shell's: it is taken when the job is
    // continued in front again.
    if (!in_foreground(emergency_fd)) {
        settings_pending_now = 1;
        return;
    }
    settings_pending_now = 0;
    tcsetattr(emergency_fd, TCSANOW, &emergency_active);
    // The cursor as the program had it: hidden during an export, shown at a question (also
    // where the terminal had it hidden before the program).
    if (emergency_sequences) {
        write_without_waiting(emergency_fd,
                              emergency_hidden != 0 ? hide_cursor_sequence : show_cursor_sequence);
    }
    display_changed = 1;
    continued_after_stop = 1;
}

void note_display_changed() noexcept {
    display_changed = 1;
}

}  // namespace topic_export::platform
