#pragma once

#include <chrono>
#include <cstdint>

#include "platform/deadline.hpp"

namespace topic_export::platform {

// What ended a host's wait, one value for whatever it was: what it waited for came in or could
// be given out; a break request woke it; the deadline passed; the program was continued after
// a stop (the terminal is the program's again and the display is to be asked afresh), or
// continued in the background (the terminal is to be taken once the program is in front); the
// window was resized; another signal came first (look again); or the wait itself failed or the
// other end hung up, which the next read or write tells.
enum class Came : std::uint8_t {
    input,
    output,
    wakeup,
    deadline,
    continued,
    continued_behind,
    resized,
    interrupted,
    hangup,
};

// Where a host has no wakeup for its waits, a wait looks at the break request this often.
inline constexpr std::chrono::milliseconds no_wakeup_look_interval{100};

}  // namespace topic_export::platform
