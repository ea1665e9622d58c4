#include "platform/lines_screen.hpp"

#include <algorithm>

namespace topic_export::platform {
namespace {

constexpr char blank = ' ';

std::size_t cell_index(CellPosition cell) {
    return static_cast<std::size_t>((cell.row - 1) * LinesScreen::columns + cell.column - 1);
}

// NUL shows as a blank too.
bool shows_blank(char c) {
    return c == blank || c == '\0';
}

}  // namespace

LinesScreen::LinesScreen(const Charset& charset, Output output, bool live_reply,
                         std::function<bool()> take_continue)
    : charset_(charset),
      output_(std::move(output)),
      cells_(static_cast<std::size_t>(columns * rows), blank),
      live_reply_(live_reply),
      take_continue_(std::move(take_continue)) {}

std::optional<CellPosition> LinesScreen::ask_cursor_if_changed() {
    // Whatever ran meanwhile wrote its own lines: nothing of the live row is on show any more.
    if (take_continue_ && take_continue_()) live_shown_.clear();
    return std::nullopt;
}

void LinesScreen::show_cursor(bool visible) {
    if (live_reply_ && replying_ && !visible && live_row_ > 0) {
        // The reply ended: its row stands as shown; the rows it filled before are final too.
        pending_ += '\n';
        written_ = std::max(written_, live_row_);
        live_shown_.clear();
        live_row_ = 0;
    }
    replying_ = visible;
}

std::string_view LinesScreen::glyph_at(int column, int row) const {
    return charset_.glyph(static_cast<std::uint8_t>(cells_[cell_index({column, row})]));
}

void LinesScreen::show_live_row() {
    // A reply that runs on to the next row: the row before stands as it is, whole (the
    // character that filled its last column moved the cursor on before it was shown).
    if (live_row_ != 0 && live_row_ != cursor_.row) {
        if (cursor_.row > live_row_) {
            const int end = last_shown_column(live_row_);
            for (auto column = static_cast<int>(live_shown_.size()) + 1; column <= end; ++column) {
                pending_ += glyph_at(column, live_row_);
            }
        }
        pending_ += '\n';
        written_ = std::max(written_, live_row_);
        live_shown_.clear();
    }
    live_row_ = cursor_.row;
    const auto wanted = static_cast<std::size_t>(cursor_.column - 1);
    std::size_t same = 0;
    while (same < live_shown_.size() && same < wanted &&
           live_shown_[same] == glyph_at(static_cast<int>(same) + 1, live_row_)) {
        ++same;
    }
    for (std::size_t erased = live_shown_.size(); erased > same; --erased) pending_ += "\b \b";
    live_shown_.resize(same);
    for (std::size_t column = same + 1; column <= wanted; ++column) {
        live_shown_.emplace_back(glyph_at(static_cast<int>(column), live_row_));
        pending_ += live_shown_.back();
    }
}

void LinesScreen::put(CellPosition cell, std::string_view bytes, std::uint8_t) {
    std::ranges::copy(bytes, cells_.begin() + static_cast<std::ptrdiff_t>(cell_index(cell)));
}

void LinesScreen::mark_failure_report(std::string prefix) {
    report_row_ = cursor_.row;
    report_prefix_ = std::move(prefix);
}

void LinesScreen::scroll_up(std::uint8_t) {
    // The top row leaves the screen: if it was not written yet, it is final now.
    if (written_ == 0) {
        append_row(1);
        written_ = 1;
    }
    std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns, cells_.end(), blank);
    --written_;
    if (live_row_ > 1) --live_row_;
    if (report_row_ > 1) --report_row_;
}

void LinesScreen::flush() {
    if (!replying_) {
        for (; written_ < cursor_.row - 1; ++written_) append_row(written_ + 1);
    } else if (live_reply_) {
        for (; written_ < cursor_.row - 1 && written_ + 1 < live_row_; ++written_) {
            append_row(written_ + 1);
        }
        if (live_row_ == 0) {
            for (; written_ < cursor_.row - 1; ++written_) append_row(written_ + 1);
        }
        show_live_row();
    }
    write_out();
}

void LinesScreen::finish() {
    // The row of a reply cut short stands on the terminal as it was shown, and the shell's
    // prompt starts a line of its own after it, as after every other program.
    if (live_row_ > 0) {
        for (; written_ < live_row_ - 1; ++written_) append_row(written_ + 1);
        written_ = std::max(written_, live_row_);
        if (!live_shown_.empty()) pending_ += '\n';
        live_shown_.clear();
        live_row_ = 0;
    }
    int last = 0;
    for (int row = 1; row <= rows; ++row) {
        if (last_shown_column(row) > 0) last = row;
    }
    for (; written_ < last; ++written_) append_row(written_ + 1);
    write_out();
}

int LinesScreen::last_shown_column(int row) const {
    int column = columns;
    while (column > 0 && shows_blank(cells_[cell_index({column, row})])) --column;
    return column;
}

void LinesScreen::append_row(int row) {
    if (row >= report_row_) pending_ += report_prefix_;  // empty until a report is marked
    const int end = last_shown_column(row);
    for (int column = 1; column <= end; ++column) pending_ += glyph_at(column, row);
    pending_ += '\n';
}

void LinesScreen::write_out() {
    if (pending_.empty()) return;
    output_(pending_);
    pending_.clear();
}

}  // namespace topic_export::platform
