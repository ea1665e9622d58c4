#include "platform/posix/signals/job_control.hpp"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/break_request.hpp"
#include "platform/posix/descriptor_link.hpp"

namespace topic_export::platform {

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
    const DescriptorLink terminal(fd);
    if (terminal.write_some(bytes).bytes == bytes.size()) return;
    terminal.drop_queued(false);
    terminal.write_some(bytes);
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

}  // namespace topic_export::platform
