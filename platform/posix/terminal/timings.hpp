#pragma once

#include <chrono>

namespace topic_export::platform {

// How long the terminal's waits last, every one of them in this table.
struct TerminalTimings {
    using milliseconds = std::chrono::milliseconds;

    // How long the terminal may take to report the cursor before the program goes on.
    milliseconds answer_bound{500};
    // How long an ESC waits for the rest of a sequence before it counts as the Esc key: short,
    // since Esc is how an operator erases a reply to type it again at once.
    milliseconds escape_delay{50};
    // How long an answer may come late enough to make a lone ESC wait for the rest of it.
    milliseconds late_answer_window{5000};
    // How long a string sequence (OSC, DCS, ...) that was never ended holds the input.
    milliseconds string_patience{1000};
    // How long after its question an answer still due is waited for at the end, so that it
    // does not reach the shell; a terminal that never answers holds the end up to then.
    milliseconds end_answer_bound{1000};
    // How long the end waits for a terminal that does not read before it gives the terminal
    // back.
    milliseconds end_patience{200};
    // How often a program waiting for a key looks whether the terminal's settings are its own.
    milliseconds settings_look_interval{200};
    // How often a busy program inside another job looks for the quit and suspend keys.
    milliseconds busy_look_interval{10};
};
inline constexpr TerminalTimings terminal_timings{};

}  // namespace topic_export::platform
