#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.hpp"

namespace topic_export::platform {

// What the program says to an ANSI terminal (ECMA-48, with the DEC private modes).
inline constexpr std::string_view show_cursor_sequence = "\x1b[?25h";
inline constexpr std::string_view hide_cursor_sequence = "\x1b[?25l";
inline constexpr std::string_view default_colours = "\x1b[0m";
inline constexpr std::string_view cursor_question = "\x1b[6n";
// The cursor's row blanked, the cursor at its start.
inline constexpr std::string_view erase_row_sequence = "\r\x1b[2K";
// Puts right what an earlier program may have left on: a scroll region (reset between saving
// and restoring the cursor, so that nothing moves; origin mode then places as the whole screen
// does), and the keypad and cursor keys in application mode.
inline constexpr std::string_view normal_state =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?1l\x1b>";
// What gives the terminal back at every end: the cursor as visible as it was at the start, the
// terminal's own colours.
inline constexpr std::string_view restoring_visible = "\x1b[?25h\x1b[0m";
inline constexpr std::string_view restoring_hidden = "\x1b[?25l\x1b[0m";
constexpr std::string_view restoring_sequence(bool visible_at_start) {
    return visible_at_start ? restoring_visible : restoring_hidden;
}
// Asks whether the cursor is visible (DECRQM 25), then where it stands (cursor position report).
inline constexpr std::string_view start_questions = "\x1b[?25$p\x1b[6n";

// The pen of a PC attribute: foreground, background and brightness in the PC's colour order.
std::string sgr_of(std::uint8_t attribute);
// The cursor placed at a cell.
std::string cup_of(CellPosition cell);
// The numbers of a report's parameters ("5;1" gives 5 and 1); nothing when it holds anything
// else. A number too large for an int reads as the largest.
std::optional<std::vector<int>> numbers_of(std::string_view parameters);

}  // namespace topic_export::platform
