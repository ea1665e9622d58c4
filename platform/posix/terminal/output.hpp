#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/charset.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// What the program says to an ANSI terminal, queued as bytes: the pen, the cursor's placement,
// runs of cells, scrolling and the cursor's visibility. It keeps where the terminal's cursor
// stands after what it queued and which pen is on, so that nothing is said twice; it writes
// nothing itself.
class TerminalOutput {
  public:
    explicit TerminalOutput(const Charset& charset) : charset_(charset) {}

    // The bytes of a row's cells from `cell` on, in the pen of `attribute`; each byte is one
    // cell (its glyph in the character set). `width`: the screen's columns.
    void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute, int width);
    // The screen scrolls one row: a line feed on its bottom row (`height`), the new row in the
    // pen's background.
    void scroll_up(std::uint8_t attribute, int height);
    // The cursor to a cell: nothing where it stands, a CR to the start of its row, or a CUP.
    void place(CellPosition cell);
    // The cursor shown at `cell`, or hidden.
    void show_cursor(bool visible, CellPosition cell);
    // A sequence of its own (a question, a reset) queued as it is.
    void append(std::string_view bytes) { out_ += bytes; }
    // Something outside moved the cursor or changed the pen (a resize, a stop): both unknown.
    void forget_state();
    // The terminal told where its cursor stands.
    void note_cursor_at(CellPosition cell) { terminal_cursor_ = cell; }

    // The bytes queued, to be written.
    const std::string& queued() const { return out_; }
    void clear() { out_.clear(); }

  private:
    void set_pen(std::uint8_t attribute);

    const Charset& charset_;
    std::string out_;
    std::optional<CellPosition> terminal_cursor_;  // unknown after a write into the last column
    std::optional<std::uint8_t> pen_;
};

}  // namespace topic_export::platform
