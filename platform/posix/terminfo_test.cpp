// Which terminals get the cells: those whose terminfo entry places the cursor by the ANSI
// sequence, from the system's database (ncurses-base).
#include "platform/posix/terminfo.hpp"

#include <gtest/gtest.h>

namespace topic_export::platform {
namespace {

TEST(Terminfo, OnlyTheAnsiFormOfCursorAddressingGetsTheCells) {
    struct Case {
        const char* term;
        bool cells;
    };
    for (const Case& test :
         {Case{"xterm", true}, Case{"vt100", true},  // vt100: with a delay
          Case{"linux", true}, Case{"screen", true}, Case{"vt52", false}, Case{"dumb", false},
          Case{"no-such-terminal", true}, Case{"", true}, Case{nullptr, true}}) {
        EXPECT_EQ(terminal_places_cursor(test.term), test.cells)
            << (test.term != nullptr ? test.term : "no TERM");
    }
}

}  // namespace
}  // namespace topic_export::platform
