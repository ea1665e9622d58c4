#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/screen.hpp"

namespace topic_export::platform {

// How a scroll reaches the console, decided from what the console and the pending run are.
struct ScrollWay {
    bool by_line_end = false;     // the console's own scroll: a line end written to it
    bool run_as_text = false;     // the bottom row's pending run goes before the line end as text
    bool window_follows = false;  // the buffer is taller than the window: it moves down a row
};
struct ScrollConditions {
    bool line_ends_processed = true;
    std::uint8_t attribute = 0x07;
    int window_left = 0;
    int window_bottom = 24;  // the window's last row in the buffer, from 0
    int buffer_rows = 25;
    int width = 80;
    int height = 25;
    // The run of cells put and not yet written: where it starts, how long it is, and whether
    // every cell of it is a printable glyph in `attribute`.
    std::optional<CellPosition> run_start;
    int run_length = 0;
    bool run_plain = true;
};
// A line end scrolls the way the program's own scroll does only with processed output, attribute
// 7 (the one both Windows and Wine blank a new row in) and a window at the buffer's left edge. A
// run that reaches the last column would wrap on Windows before its line end: its cells are
// written as cells, as a run with a control glyph or another attribute is.
ScrollWay scroll_way(const ScrollConditions& now);

// The visible window of the console's screen buffer as the PC's text screen: cells written with
// their attributes, the scroll, the cursor. A row's run goes out in one console call when it
// ends; a run on the bottom row and the scroll after it go out as one line written to the
// console, where the console's own scroll leaves the same cells.
class ConsoleOutput {
  public:
    explicit ConsoleOutput(HANDLE output);

    int width() const { return width_; }
    int height() const { return height_; }
    CellPosition cursor_at_start() const { return start_cursor_; }
    void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute);
    void scroll_up(std::uint8_t attribute);
    void move_cursor(CellPosition cell) { wanted_cursor_ = cell; }
    void show_cursor(bool visible);
    void flush();
    // The window was resized: its size taken again, and where the console's cursor now stands.
    std::optional<CellPosition> take_window_again();
    // The cursor's shape and the text attribute as they were.
    void restore();

  private:
    // The window and the buffer as the console has them now, and what it said of them.
    std::optional<CONSOLE_SCREEN_BUFFER_INFO> take_window();
    CellPosition cell_of(COORD where) const;
    COORD buffer_coord(CellPosition cell) const;
    // The cells put since the last write, one run of a row: written at once when the row's run
    // ends (a put elsewhere, a scroll, a flush), one console call a run.
    void write_pending();
    // The scroll as the console's own: the bottom row's pending run and a line end in one
    // console write. False where that would not leave the cells a scroll leaves.
    bool scroll_by_line_end(std::uint8_t attribute);
    void place_console_cursor(COORD where);
    // The window's width of blanks in the attribute, from `start` on.
    void blank_row(COORD start, std::uint8_t attribute);

    HANDLE output_;
    CONSOLE_CURSOR_INFO saved_cursor_{};
    SMALL_RECT window_{};
    SHORT buffer_rows_ = 25;
    int width_ = 80;
    int height_ = 25;
    // Processed output: the console acts on a CR and an LF written to it.
    bool line_ends_processed_ = false;
    WORD saved_attribute_ = 0x07;
    WORD text_attribute_ = 0x07;
    // Where the console's own cursor stands, when known: only the program moves it.
    std::optional<COORD> console_cursor_;
    CellPosition start_cursor_;
    CellPosition wanted_cursor_;
    bool cursor_shown_ = true;
    CellPosition pending_start_;
    std::vector<CHAR_INFO> pending_;
};

}  // namespace topic_export::platform
