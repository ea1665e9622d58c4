#include "platform/posix/signals/state.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform/break_request.hpp"
#include "platform/posix/descriptor_link.hpp"
#include "platform/posix/signals/job_control.hpp"
#include "platform/posix/terminal/ansi_sequences.hpp"

namespace topic_export::platform {
namespace {

BreakRequestFlags requests;
// The pipe that wakes every wait at a break request.
int wakeup[2] = {-1, -1};

// What a signal handler needs to give the terminal back and to take it again.
int emergency_fd = -1;
termios emergency_settings;
termios emergency_active;
bool emergency_visible = true;
bool emergency_sequences = true;
volatile std::sig_atomic_t emergency_hidden = 0;
// The news for the waits: a continue after a stop (in front or behind) and a resize.
volatile std::sig_atomic_t continued = 0;
volatile std::sig_atomic_t resized = 0;

}  // namespace

BreakRequestFlags& break_request_flags() noexcept {
    return requests;
}

void wake_break_waiters() noexcept {
    if (wakeup[1] >= 0) {
        const char byte = 1;
        DescriptorLink(wakeup[1]).write_some(std::string_view(&byte, 1));
    }
}

void drain_break_wakeup() noexcept {
    if (wakeup[0] < 0) return;
    char sink[64];
    while (DescriptorLink(wakeup[0]).read_some(sink).bytes > 0) {
    }
}

void make_break_wakeup() {
    if (wakeup[0] >= 0) return;
    if (pipe(wakeup) == 0) {
        for (int fd : wakeup) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    hand_news_to_links(SignalNews{wakeup[0], &continued, &resized});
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
        continued = SignalNews::continued_behind;
        return;
    }
    tcsetattr(emergency_fd, TCSANOW, &emergency_active);
    // The cursor as the program had it: hidden during an export, shown at a question (also
    // where the terminal had it hidden before the program).
    if (emergency_sequences) {
        DescriptorLink(emergency_fd)
            .write_some(emergency_hidden != 0 ? hide_cursor_sequence : show_cursor_sequence);
    }
    continued = SignalNews::continued_in_front;
}

void note_display_changed() noexcept {
    resized = 1;
}

}  // namespace topic_export::platform
