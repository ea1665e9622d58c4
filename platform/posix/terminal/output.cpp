#include "platform/posix/terminal/output.hpp"

#include <algorithm>

#include "platform/posix/terminal/ansi_sequences.hpp"

namespace topic_export::platform {

void TerminalOutput::set_pen(std::uint8_t attribute) {
    if (pen_ == attribute) return;
    out_ += sgr_of(attribute);
    pen_ = attribute;
}

void TerminalOutput::place(CellPosition cell) {
    if (terminal_cursor_ == cell) return;
    if (terminal_cursor_ && terminal_cursor_->row == cell.row && cell.column == 1) {
        out_ += '\r';  // the start of the same row, as each progress line ends
    } else {
        out_ += cup_of(cell);
    }
    terminal_cursor_ = cell;
}

void TerminalOutput::put(CellPosition cell, std::string_view bytes, std::uint8_t attribute,
                         int width) {
    set_pen(attribute);
    place(cell);
    // Every byte is one cell (a glyph of the character set is one column wide, or `?`).
    const int next = cell.column + static_cast<int>(bytes.size());
    // Printable ASCII is its own glyph in every character set: it goes out in runs.
    while (!bytes.empty()) {
        const auto plain = std::ranges::find_if(bytes, [](char c) {
            return static_cast<std::uint8_t>(c) < 0x20 || static_cast<std::uint8_t>(c) >= 0x7F;
        });
        const auto length = static_cast<std::size_t>(plain - bytes.begin());
        out_.append(bytes.substr(0, length));
        if (length == bytes.size()) break;
        out_ += charset_.glyph(static_cast<std::uint8_t>(bytes[length]));
        bytes.remove_prefix(length + 1);
    }
    // After the last column the terminal's own wrap rule would decide; never rely on it.
    terminal_cursor_ =
        next <= width ? std::optional<CellPosition>(CellPosition{next, cell.row}) : std::nullopt;
}

void TerminalOutput::scroll_up(std::uint8_t attribute, int height) {
    set_pen(attribute);  // the new bottom row takes the pen's background
    place(CellPosition{1, height});
    out_ += '\n';
}

void TerminalOutput::show_cursor(bool visible, CellPosition cell) {
    if (visible) place(cell);
    out_ += visible ? show_cursor_sequence : hide_cursor_sequence;
}

void TerminalOutput::forget_state() {
    pen_.reset();
    terminal_cursor_.reset();
}

}  // namespace topic_export::platform
