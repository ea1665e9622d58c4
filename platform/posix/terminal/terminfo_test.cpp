// Which terminals get the cells: those whose terminfo entry places the cursor by the ANSI
// sequence, from the system's database (ncurses-base).
#include "platform/posix/terminal/terminfo.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/posix/temporary_directory.hpp"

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

// An entry that cannot be read as one (a damaged database) is taken as a terminal that places
// its cursor, as one the database does not know.
TEST(Terminfo, AnEntryThatIsNoEntryGetsTheCells) {
    const testing::TemporaryDirectory database;
    std::filesystem::create_directory(database.path() / "b");
    std::ofstream(database.path() / "b" / "broken") << "not a compiled terminfo entry";
    const char* before = std::getenv("TERMINFO");
    const std::string saved = before != nullptr ? before : "";
    setenv("TERMINFO", database.path().c_str(), 1);
    EXPECT_TRUE(terminal_places_cursor("broken"));
    if (before != nullptr) {
        setenv("TERMINFO", saved.c_str(), 1);
    } else {
        unsetenv("TERMINFO");
    }
}

}  // namespace
}  // namespace topic_export::platform
