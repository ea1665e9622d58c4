// What the program says to the terminal, byte for byte.
#include "platform/posix/terminal/output.hpp"

#include <gtest/gtest.h>

namespace topic_export::platform {
namespace {

TEST(TerminalOutput, SaysEachPenAndPlaceOnceAndRunsTheCells) {
    TerminalOutput output(Charset::utf8());
    output.put({1, 1}, "Path", 7, 80);
    output.put({5, 1}, "? \x01", 7, 80);  // continues the row: no placement, the same pen
    output.put({1, 1}, "P", 0x1F, 80);    // the start of the same row: a CR, a new pen
    output.put({3, 4}, "x", 0x1F, 80);
    EXPECT_EQ(output.queued(), "\x1b[0;37;40m\x1b[1;1HPath? \u263A\x1b[0;1;37;44m\rP\x1b[4;3Hx");
}

TEST(TerminalOutput, AfterTheLastColumnTheCursorIsPlacedAgain) {
    TerminalOutput output(Charset::utf8());
    output.put({79, 25}, "ab", 7, 80);  // up to the last column: the terminal's wrap decides
    output.clear();
    output.put({1, 25}, "c", 7, 80);
    EXPECT_EQ(output.queued(), "\x1b[25;1Hc");
}

TEST(TerminalOutput, ScrollsOnTheBottomRowAndShowsTheCursorWhereItIsWanted) {
    TerminalOutput output(Charset::utf8());
    output.put({1, 25}, "File Closed", 7, 80);
    output.clear();
    output.scroll_up(7, 25);
    output.show_cursor(true, {12, 25});
    output.show_cursor(false, {1, 1});
    EXPECT_EQ(output.queued(), "\r\n\x1b[25;12H\x1b[?25h\x1b[?25l");
    output.clear();
    output.forget_state();  // a resize or a stop: pen and place are said again
    output.put({12, 25}, "x", 7, 80);
    EXPECT_EQ(output.queued(), "\x1b[0;37;40m\x1b[25;12Hx");
}

}  // namespace
}  // namespace topic_export::platform
