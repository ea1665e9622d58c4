#include "platform/posix/terminal_settings.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace topic_export::platform {

termios raw_settings(termios settings) {
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF | IXANY);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Without ICANON these two decide when a read returns: one byte is enough and no timer runs. A
    // saved VMIN of 4 could otherwise hold a single key back.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

termios busy_settings(const termios& saved, bool job_of_its_own) {
    termios settings = raw_settings(saved);
    settings.c_iflag |= IXON;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXANY);
    if (!job_of_its_own) return settings;
    settings.c_lflag |= ISIG | NOFLSH;
    // ISIG switches on every signal key at once, so the interrupt key has to be disabled by
    // itself.
    settings.c_cc[VINTR] = _POSIX_VDISABLE;
#ifdef VDSUSP
    settings.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    return settings;
}

bool same_settings(const termios& first, const termios& second) {
    return first.c_iflag == second.c_iflag && first.c_oflag == second.c_oflag &&
           first.c_cflag == second.c_cflag && first.c_lflag == second.c_lflag &&
           std::equal(std::begin(first.c_cc), std::end(first.c_cc), std::begin(second.c_cc));
}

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

std::optional<std::uint8_t> control_byte_of(const termios& settings, int which) {
    const cc_t byte = settings.c_cc[which];
    if (byte == _POSIX_VDISABLE) return std::nullopt;
    return static_cast<std::uint8_t>(byte);
}

}  // namespace topic_export::platform
