// The settings the program gives the terminal, flag by flag, from a terminal as a shell leaves
// it (cooked, echo, signal keys, flow control).
#include "platform/posix/terminal/settings.hpp"

#include <gtest/gtest.h>

namespace topic_export::platform {
namespace {

termios cooked() {
    termios settings{};
    settings.c_iflag = ICRNL | IXON | IXANY | BRKINT | IUTF8;
    settings.c_oflag = OPOST | ONLCR;
    settings.c_cflag = CS8 | CREAD;
    settings.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    settings.c_cc[VINTR] = 3;
    settings.c_cc[VQUIT] = 28;
    settings.c_cc[VSUSP] = 26;
    settings.c_cc[VMIN] = 4;
    settings.c_cc[VTIME] = 2;
    return settings;
}

struct Flag {
    const char* name;
    tcflag_t termios::*field;
    tcflag_t bit;
};

const std::vector<Flag> flags{
    {"ICRNL", &termios::c_iflag, ICRNL},   {"IXON", &termios::c_iflag, IXON},
    {"IXANY", &termios::c_iflag, IXANY},   {"BRKINT", &termios::c_iflag, BRKINT},
    {"IUTF8", &termios::c_iflag, IUTF8},   {"OPOST", &termios::c_oflag, OPOST},
    {"ISIG", &termios::c_lflag, ISIG},     {"ICANON", &termios::c_lflag, ICANON},
    {"ECHO", &termios::c_lflag, ECHO},     {"IEXTEN", &termios::c_lflag, IEXTEN},
    {"NOFLSH", &termios::c_lflag, NOFLSH},
};

// Which of the flags above are set, by name.
std::string set_flags(const termios& settings) {
    std::string names;
    for (const Flag& flag : flags) {
        if ((settings.*flag.field & flag.bit) != 0) names += std::string(flag.name) + " ";
    }
    return names;
}

TEST(TerminalSettings, EachModeSetsExactlyTheFlagsItNeeds) {
    // Reading a reply: every key is the program's (no signals, no flow control, no echo).
    // Busy as a job of its own: the kernel's quit and suspend keys, Ctrl+S and Ctrl+Q, and
    // nothing dropped from the output at a signal. Busy inside another job: flow control only.
    EXPECT_EQ(set_flags(raw_settings(cooked())), "IUTF8 ");
    EXPECT_EQ(set_flags(busy_settings(cooked(), true)), "IXON IUTF8 ISIG NOFLSH ");
    EXPECT_EQ(set_flags(busy_settings(cooked(), false)), "IXON IUTF8 ");
    // A terminal that cannot place its cursor keeps its output handling: a line feed starts
    // the next line. Its keys are taken as on every other terminal.
    EXPECT_EQ(set_flags(raw_settings(cooked(), OutputKind::lines)), "IUTF8 OPOST ");
    EXPECT_EQ(set_flags(busy_settings(cooked(), true, OutputKind::lines)),
              "IXON IUTF8 OPOST ISIG NOFLSH ");
    EXPECT_EQ(set_flags(busy_settings(cooked(), false, OutputKind::lines)), "IXON IUTF8 OPOST ");
}

TEST(TerminalSettings, ReadsByteByByteAndKeepsOnlyTheSignalKeysItUses) {
    const termios reading = raw_settings(cooked());
    EXPECT_EQ(reading.c_cc[VMIN], 1);
    EXPECT_EQ(reading.c_cc[VTIME], 0);
    EXPECT_EQ(reading.c_cflag, cooked().c_cflag);
    const termios busy = busy_settings(cooked(), true);
    EXPECT_EQ(busy.c_cc[VINTR], _POSIX_VDISABLE);  // Ctrl+C is no break
    EXPECT_EQ(busy.c_cc[VQUIT], 28);
    EXPECT_EQ(busy.c_cc[VSUSP], 26);
    EXPECT_EQ(control_byte_of(busy, VQUIT), std::uint8_t{28});
    EXPECT_EQ(control_byte_of(busy, VINTR), std::nullopt);
}

}  // namespace
}  // namespace topic_export::platform
