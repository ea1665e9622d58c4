/*
 * Works out the reading and busy settings from a copy of the saved ones, so that flags not named
 * here, such as IUTF8, stay as the shell left them. Busy starts from raw and puts back only what
 * it needs; nothing here touches a terminal.
 */
#include "platform/posix/terminal/settings.hpp"

#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace topic_export::platform {

termios raw_settings(termios settings, OutputKind output) {
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF | IXANY);
    if (output == OutputKind::cells) settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Without ICANON these two rule a read: it returns at the first byte, with no timer. A saved
    // VMIN of 4 could hold back a single key.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

termios busy_settings(const termios& saved, bool job_of_its_own, OutputKind output) {
    termios settings = raw_settings(saved, output);
    settings.c_iflag |= IXON;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXANY);
    if (!job_of_its_own) return settings;
    // Without NOFLSH a signal key would also empty the queues of typed keys and unsent output.
    settings.c_lflag |= ISIG | NOFLSH;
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

std::optional<std::uint8_t> control_byte_of(const termios& settings, int which) {
    const cc_t byte = settings.c_cc[which];
    // The disabling value is itself a byte, and would otherwise pass for a key.
    if (byte == _POSIX_VDISABLE) return std::nullopt;
    return static_cast<std::uint8_t>(byte);
}

}  // namespace topic_export::platform
