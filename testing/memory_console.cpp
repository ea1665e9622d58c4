/*
 * Keeps a text screen as one vector of cells, row after row, and hands out scripted keys from a
 * queue. Writes and reads share one bounds check, and scrolling leaves the cursor where it was.
 * Running out of keys raises the platform's break request, which wait_key looks at before the
 * queue.
 */
#include "testing/memory_console.hpp"

#include <stdexcept>

#include "platform/break_request.hpp"

namespace topic_export::testing {

MemoryScreen::MemoryScreen(int width, int height, CellPosition start)
    : width_(width),
      height_(height),
      start_(start),
      cursor_(start),
      cells_(static_cast<std::size_t>(width * height)) {}

const MemoryScreen::Cell& MemoryScreen::cell(int column, int row) const {
    if (column < 1 || column > width_ || row < 1 || row > height_) {
        throw std::out_of_range("cell outside the screen");
    }
    // Columns and rows count from 1: on a screen 80 wide, column 3 of row 2 is index 82.
    return cells_[static_cast<std::size_t>((row - 1) * width_ + column - 1)];
}

void MemoryScreen::put(CellPosition at, std::string_view bytes, std::uint8_t attribute) {
    for (const char byte : bytes) {
        const_cast<Cell&>(cell(at.column++, at.row)) =
            Cell{static_cast<std::uint8_t>(byte), attribute};
    }
}

void MemoryScreen::scroll_up(std::uint8_t attribute) {
    cells_.erase(cells_.begin(), cells_.begin() + width_);
    cells_.insert(cells_.end(), static_cast<std::size_t>(width_), Cell{' ', attribute});
    ++scrolls_;
}

std::string MemoryScreen::row_text(int row) const {
    std::string text;
    for (int column = 1; column <= width_; ++column) {
        text.push_back(static_cast<char>(cell(column, row).byte));
    }
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

platform::Input ScriptedKeyboard::wait_key() {
    if (platform::break_requested()) return platform::Input::break_request();
    if (keys_.empty()) {
        platform::request_break();  // nobody is left to type: end as the operator's break would
        return platform::Input::break_request();
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return platform::Input::of(key);
}

}  // namespace topic_export::testing
