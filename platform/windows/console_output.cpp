/*
 * Draws a text screen in the visible window of the console's buffer. Cells put side by side gather
 * in one pending run, which goes out before anything that depends on the screen being up to date.
 * Cell positions count from 1 within the window and become buffer coordinates only at the write,
 * so a run must be converted before the window is measured again or moves. The cursor the program
 * wants is kept apart from where the console's own cursor stands, which saves needless calls.
 */
#include "platform/windows/console_output.hpp"

#include <algorithm>
#include <string>

#include "platform/windows/wide_glyphs.hpp"

namespace topic_export::platform {

ConsoleOutput::ConsoleOutput(HANDLE output) : output_(output) {
    GetConsoleCursorInfo(output_, &saved_cursor_);
    DWORD output_mode = 0;
    // If the mode can't be read this stays false, and scrolls then move cells instead of writing
    // line ends.
    line_ends_processed_ =
        GetConsoleMode(output_, &output_mode) && (output_mode & ENABLE_PROCESSED_OUTPUT) != 0;
    if (const auto info = take_window()) {
        saved_attribute_ = text_attribute_ = info->wAttributes;
        start_cursor_ = cell_of(info->dwCursorPosition);
    }
    wanted_cursor_ = start_cursor_;
}

std::optional<CONSOLE_SCREEN_BUFFER_INFO> ConsoleOutput::take_window() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
    window_ = info.srWindow;
    buffer_rows_ = info.dwSize.Y;
    console_cursor_.reset();  // a resize may have moved it
    // The window's edges are inclusive: 0 to 79 is 80 columns. The minimum of 1 also keeps the
    // ranges in cell_of valid for clamp.
    width_ = std::max(1, window_.Right - window_.Left + 1);
    height_ = std::max(1, window_.Bottom - window_.Top + 1);
    return info;
}

// The cursor can stand outside the visible window, so it is clamped to the nearest cell. With the
// window's top at buffer row 100, row 103 becomes 4 and row 90 becomes 1.
CellPosition ConsoleOutput::cell_of(COORD where) const {
    return CellPosition{std::clamp(where.X - window_.Left + 1, 1, width_),
                        std::clamp(where.Y - window_.Top + 1, 1, height_)};
}

COORD ConsoleOutput::buffer_coord(CellPosition cell) const {
    return COORD{static_cast<SHORT>(window_.Left + cell.column - 1),
                 static_cast<SHORT>(window_.Top + cell.row - 1)};
}

void ConsoleOutput::put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) {
    // A run starting at column 5 with 3 cells is continued only by a put at column 8 of the same
    // row. A change of attribute doesn't end it, as each cell carries its own.
    const bool continues = !pending_.empty() && cell.row == pending_start_.row &&
                           cell.column == pending_start_.column + static_cast<int>(pending_.size());
    if (!continues) {
        write_pending();
        pending_start_ = cell;
    }
    for (const char byte : bytes) {
        CHAR_INFO shown{};
        shown.Char.UnicodeChar = glyph_code_unit(static_cast<std::uint8_t>(byte));
        shown.Attributes = attribute;
        pending_.push_back(shown);
    }
}

void ConsoleOutput::write_pending() {
    if (pending_.empty()) return;
    const COORD start = buffer_coord(pending_start_);
    // The rectangle's right edge is inclusive: 3 cells from X 4 end at 6.
    const auto last = static_cast<SHORT>(start.X + static_cast<SHORT>(pending_.size()) - 1);
    SMALL_RECT area{start.X, start.Y, last, start.Y};
    WriteConsoleOutputW(output_, pending_.data(), COORD{static_cast<SHORT>(pending_.size()), 1},
                        COORD{0, 0}, &area);
    pending_.clear();
}

void ConsoleOutput::blank_row(COORD start, std::uint8_t attribute) {
    DWORD filled = 0;
    FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(width_), start, &filled);
    FillConsoleOutputAttribute(output_, attribute, static_cast<DWORD>(width_), start, &filled);
}

void ConsoleOutput::place_console_cursor(COORD where) {
    // An unknown position never matches, so after a resize or a failed call the cursor is set
    // again.
    if (console_cursor_ && console_cursor_->X == where.X && console_cursor_->Y == where.Y) return;
    if (SetConsoleCursorPosition(output_, where)) {
        console_cursor_ = where;
    } else {
        console_cursor_.reset();
    }
}

ScrollWay scroll_way(const ScrollConditions& now) {
    // A line end on the window's last row is the console's own scroll: at the buffer's last row
    // the buffer's rows move up and the new row is blanked, white on black under Wine and in the
    // text attribute under Windows, which agree for attribute 7 alone; above it the window
    // moves down a row to follow the cursor, onto a row blanked first. A carriage return goes to
    // the buffer's first column, which must be the window's.
    ScrollWay way;
    // The default result, all false, sends the caller to the block move.
    if (!now.line_ends_processed || now.attribute != 0x07 || now.window_left != 0) return way;
    way.by_line_end = true;
    // With the window's bottom at row 24, a buffer of 25 rows scrolls itself, while one of 300
    // rows lets the window move down.
    way.window_follows = now.window_bottom < now.buffer_rows - 1;
    // At width 80, a run of 79 cells from column 1 can go as text, but one of 80 would reach the
    // last column and can't.
    way.run_as_text = now.run_start && now.run_length > 0 && now.run_start->row == now.height &&
                      now.run_start->column + now.run_length - 1 < now.width && now.run_plain;
    return way;
}

bool ConsoleOutput::scroll_by_line_end(std::uint8_t attribute) {
    ScrollConditions now;
    now.line_ends_processed = line_ends_processed_;
    now.attribute = attribute;
    now.window_left = window_.Left;
    now.window_bottom = window_.Bottom;
    now.buffer_rows = buffer_rows_;
    now.width = width_;
    now.height = height_;
    if (!pending_.empty()) {
        now.run_start = pending_start_;
        now.run_length = static_cast<int>(pending_.size());
        now.run_plain =
            std::all_of(pending_.begin(), pending_.end(), [attribute](const CHAR_INFO& cell) {
                // Written as text, a control code could be acted on instead of shown, and a cell
                // in another attribute would lose it.
                return cell.Attributes == attribute && cell.Char.UnicodeChar >= L' ';
            });
    }
    const ScrollWay way = scroll_way(now);
    // Nothing has been written or changed yet, so scroll_up can still take the other way with the
    // run intact.
    if (!way.by_line_end) return false;
    const bool window_follows = way.window_follows;
    std::wstring line;
    if (way.run_as_text) {
        line.reserve(pending_.size() + 2);
        for (const CHAR_INFO& cell : pending_) line.push_back(cell.Char.UnicodeChar);
        // Text is written at the console's cursor, so that goes to the run's start first. The run
        // now lives in the line, and clearing it keeps it from being written twice.
        place_console_cursor(buffer_coord(pending_start_));
        pending_.clear();
    } else {
        write_pending();
        place_console_cursor(buffer_coord(CellPosition{1, height_}));
    }
    // Text takes the console's current attribute, not one per cell, so it has to match before the
    // write. The change is remembered for restore to undo.
    if (text_attribute_ != attribute && SetConsoleTextAttribute(output_, attribute)) {
        text_attribute_ = attribute;
    }
    // The row below the window may hold old text, so it is blanked before the window reaches it.
    // Column 0 is right because this way requires the window at the buffer's left edge.
    if (window_follows) blank_row(COORD{0, static_cast<SHORT>(window_.Bottom + 1)}, attribute);
    line += L"\r\n";
    DWORD written = 0;
    const bool whole =
        WriteConsoleW(output_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size();
    if (whole) {
        // When the window follows, rows 0 to 24 become 1 to 25. When the buffer itself scrolls,
        // the window keeps its coordinates.
        if (window_follows) {
            ++window_.Top;
            ++window_.Bottom;
        }
        console_cursor_ = COORD{window_.Left, window_.Bottom};
    } else {
        // After a failed or partial write the cursor could be anywhere, so the next placement must
        // not be skipped.
        console_cursor_.reset();
    }
    return true;
}

void ConsoleOutput::scroll_up(std::uint8_t attribute) {
    if (scroll_by_line_end(attribute)) return;
    write_pending();
    // The window's rows move up one within the window; the top row is lost.
    const SMALL_RECT rows{window_.Left, static_cast<SHORT>(window_.Top + 1), window_.Right,
                          window_.Bottom};
    // This cell fills the bottom row that the move vacates. The window also serves as the clip
    // rectangle, so the buffer's other rows stay as they are.
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = attribute;
    ScrollConsoleScreenBufferW(output_, &rows, &window_, COORD{window_.Left, window_.Top}, &blank);
    // A window of one row has nothing to move: its row becomes blanks.
    if (height_ == 1) blank_row(COORD{window_.Left, window_.Top}, attribute);
}

void ConsoleOutput::show_cursor(bool visible) {
    write_pending();
    // The cursor is moved before it is made visible, so it doesn't appear at its old place first.
    if (visible) place_console_cursor(buffer_coord(wanted_cursor_));
    CONSOLE_CURSOR_INFO shape = saved_cursor_;
    shape.bVisible = visible ? TRUE : FALSE;
    // The console accepts sizes from 1 to 100; 0 is what remains when the shape could not be read
    // at the start.
    if (shape.dwSize == 0) shape.dwSize = 25;
    SetConsoleCursorInfo(output_, &shape);
    cursor_shown_ = visible;
}

void ConsoleOutput::flush() {
    write_pending();
    // A shown cursor follows the cells.
    if (cursor_shown_) place_console_cursor(buffer_coord(wanted_cursor_));
}

std::optional<CellPosition> ConsoleOutput::take_window_again() {
    // The run belongs to the old coordinates, so it goes out before they are replaced.
    write_pending();
    const auto info = take_window();
    if (!info) return std::nullopt;
    wanted_cursor_ = cell_of(info->dwCursorPosition);
    return wanted_cursor_;
}

void ConsoleOutput::restore() {
    write_pending();
    // The cursor is placed even if hidden, so later output starts where the program left it.
    place_console_cursor(buffer_coord(wanted_cursor_));
    if (text_attribute_ != saved_attribute_) SetConsoleTextAttribute(output_, saved_attribute_);
    SetConsoleCursorInfo(output_, &saved_cursor_);
}

}  // namespace topic_export::platform
