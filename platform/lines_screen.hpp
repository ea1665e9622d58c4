#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// The screen of a run without a terminal (cron, a service, a container): an empty 80 x 25 text
// screen with the cursor at its top left, whose rows go to an output as lines of text in the
// locale's character set, without their trailing blanks. A row is written once, when the
// console has passed it for good (a line end, a wrap or a scroll; the rows of a reply when the
// reply ends), and at the end every row not yet written up to the last that holds a character.
// A log then reads like the terminal's transcript and shows progress as it happens.
class LinesScreen final : public Screen {
  public:
    using Output = std::function<void(std::string_view)>;
    static constexpr int columns = 80;
    static constexpr int rows = 25;

    // `live_reply`: the output is a terminal that cannot place its cursor (TERM=dumb). The row
    // of a question is shown as it is typed, appended to and erased with BS blank BS, and ends
    // with a line feed when the reply ends. `take_continue` tells once that the program was
    // stopped and continued there: the row is then shown again whole.
    LinesScreen(const Charset& charset, Output output, bool live_reply = false,
                std::function<bool()> take_continue = nullptr);

    int width() const override { return columns; }
    int height() const override { return rows; }
    CellPosition cursor_at_start() const override { return CellPosition{1, 1}; }
    void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) override;
    void scroll_up(std::uint8_t attribute) override;
    void move_cursor(CellPosition cell) override { cursor_ = cell; }
    void show_cursor(bool visible) override;
    void flush() override;
    // Lines have no cursor to follow: after a continue the live row is shown again whole.
    std::optional<CellPosition> ask_cursor_if_changed() override;
    // The end of the run: the rows left are written.
    void finish();
    // A failure report is written from the cursor's row on: its rows are written after
    // `prefix` (a journal's priority, "<3>").
    void mark_failure_report(std::string prefix);

  private:
    void append_row(int row);
    void write_out();
    // The live row: what the console's row holds up to the cursor, against what was shown.
    void show_live_row();
    std::string_view glyph_at(int column, int row) const;
    // The row's last column that shows a character; 0 for a blank row (its blanks and NULs are
    // not written).
    int last_shown_column(int row) const;

    const Charset& charset_;
    Output output_;
    std::vector<char> cells_;
    CellPosition cursor_;
    bool replying_ = false;  // a reply is typed: its rows may still change
    int written_ = 0;        // rows from the top that have been written
    std::string pending_;
    bool live_reply_;
    std::function<bool()> take_continue_;
    int report_row_ = 0;  // the first row of a failure report
    std::string report_prefix_;
    std::vector<std::string> live_shown_;  // the glyphs shown of the live row, one a cell
    int live_row_ = 0;
};

}  // namespace topic_export::platform
