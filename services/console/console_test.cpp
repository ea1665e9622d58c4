/*
 * Checks the console's typing, printing, zone and break rules by driving it against an in-memory
 * screen and a scripted keyboard. A console test builds a `ConsoleOn` with the keys to be typed,
 * the starting cell and the screen size, calls the console, then compares cells, cursor and scroll
 * count with the expected picture. Columns and rows count from 1, so on the default 80 by 25
 * screen the edge cases start near column 80 or on row 25. The break request is shared by the
 * whole process, so the fixture clears it on both sides of a test.
 */
#include "services/console/console.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/break_request.hpp"
#include "testing/memory_console.hpp"
#include "testing/typed_keys.hpp"

namespace topic_export {
namespace {

using platform::CellPosition;
using platform::Key;
using testing::MemoryScreen;
using testing::ScriptedKeyboard;

constexpr Key enter{13, false};
constexpr Key backspace{8, false};
constexpr Key escape{27, false};
// Left arrow and the function key both carry byte 0, and the second field tells them apart: the
// first edits the reply as Backspace does, the second puts a NUL into it.
constexpr Key left_arrow{0, true};
constexpr Key function_key{0, false};

using testing::typed;

// Joins key sequences left to right. A bare braced list cannot be an operand of `+`, which is why
// the tests spell out `std::vector<Key>{enter}`.
std::vector<Key> operator+(std::vector<Key> first, const std::vector<Key>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Member order matters: `console` takes `screen` and `keyboard` by reference, so both must be
// declared, and thereby built, before it and destroyed after it.
struct ConsoleOn {
    // The console takes up writing at the cell the screen's cursor is on, so `start` decides where
    // the first byte lands.
    explicit ConsoleOn(std::vector<Key> keys = {}, CellPosition start = {1, 1}, int width = 80,
                       int height = 25)
        : screen(width, height, start), keyboard(std::move(keys)), console(screen, keyboard) {
        // Drops a request left over from elsewhere. A test that wants a break pending must
        // therefore call `request_break` after building the fixture, not before.
        platform::clear_break_request();
    }
    // Some tests end with a request still pending, which would otherwise end the next prompt or
    // print in this process.
    ~ConsoleOn() { platform::clear_break_request(); }
    MemoryScreen screen;
    ScriptedKeyboard keyboard;
    Console console;
};

TEST(FirstValue, TakesTheFirstValueOfAReply) {
    struct Case {
        std::string reply;
        std::string value;
    };
    // Blanks are skipped in front but kept at the end, an unclosed quote runs to the end of the
    // reply, and a quote counts as a delimiter only when it opens the value. The NUL case gives
    // its length because a plain literal would stop at the NUL.
    const std::vector<Case> cases{
        {"  C:\\BBS  ", "C:\\BBS  "},
        {"C:\\BBS,D:\\OLD", "C:\\BBS"},
        {"\"C:\\MY, DIR\"extra", "C:\\MY, DIR"},
        {"\"C:\\OPEN", "C:\\OPEN"},
        {"", ""},
        {"   ", ""},
        {"\t\n x", "x"},
        {"a\"b,c", "a\"b"},
        {",x", ""},
        {std::string("\0F", 2), std::string("\0F", 2)},
    };
    for (const auto& [reply, value] : cases) {
        EXPECT_EQ(first_value(reply).bytes(), value) << reply;
    }
}

TEST(AskText, ShowsThePromptEchoesTheReplyAndEndsTheLine) {
    ConsoleOn on(typed("c:\\bbs") + std::vector<Key>{enter});
    const TextValue value = on.console.ask_text(TextValue("Path to MORQ Directory? "));
    EXPECT_EQ(value.bytes(), "c:\\bbs");
    EXPECT_EQ(on.screen.row_text(1), "Path to MORQ Directory? c:\\bbs");
    // The prompt is 24 bytes long, blank included, so the reply's first byte is echoed in column
    // 25.
    EXPECT_EQ(on.screen.cell(25, 1).byte, 'c');
    EXPECT_EQ(on.screen.cell(25, 1).attribute, 7);
    EXPECT_EQ(on.console.cursor(), (ConsoleCursor{1, 2, false}));
    EXPECT_FALSE(on.screen.cursor_visible());
}

TEST(AskText, EditsTheReply) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::string value;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"backspace", typed("abc") + std::vector<Key>{backspace, enter}, "ab", "? ab"},
        {"left arrow", typed("abc") + std::vector<Key>{left_arrow, enter}, "ab", "? ab"},
        {"on empty", std::vector<Key>{backspace, left_arrow} + typed("x") + std::vector<Key>{enter},
         "x", "? x"},
        {"escape", typed("abc") + std::vector<Key>{escape} + typed("d") + std::vector<Key>{enter},
         "d", "? d"},
        {"no character",
         typed("a") + std::vector<Key>{function_key} + typed("b") + std::vector<Key>{enter},
         std::string("a\0b", 3), std::string("? a\0b", 5)},
        {"control bytes", typed("\x03\t\n") + std::vector<Key>{enter}, "\x03\t\n", "? \x03\t\n"},
    };
    for (const auto& test : cases) {
        ConsoleOn on(test.keys);
        EXPECT_EQ(on.console.ask_text(TextValue("? ")).bytes(), test.value) << test.what;
        std::string shown;
        for (std::size_t column = 1; column <= test.shown.size(); ++column) {
            shown.push_back(static_cast<char>(on.screen.cell(static_cast<int>(column), 1).byte));
        }
        EXPECT_EQ(shown, test.shown) << test.what;
        // The cell after the expected text must be blank, which shows that an erased byte is gone
        // from the display too: in the first case the "c" stood in column 5 behind "? ab".
        EXPECT_EQ(on.screen.cell(static_cast<int>(test.shown.size()) + 1, 1).byte, ' ')
            << test.what;
    }
}

TEST(AskText, EscapePutsTheCursorBackWhereTheReplyBegan) {
    // Without an Enter in the script the call ends by throwing, so the cursor can be examined
    // before a line end moves it to the next row.
    ConsoleOn on(typed("abc") + std::vector<Key>{escape});
    EXPECT_THROW(on.console.ask_text(TextValue("? ")), BreakEnd);  // the keys ran out
    EXPECT_EQ(on.screen.cursor(), (CellPosition{3, 1}));
    // `row_text` leaves out trailing blanks, so the prompt "? " reads back as "?".
    EXPECT_EQ(on.screen.row_text(1), "?");
}

TEST(AskText, KeepsAt255BytesAndBackspaceMakesRoomAgain) {
    // With 255 bytes held, "b" and "c" are dropped. Backspace brings the reply to 254 bytes, "d"
    // takes the free place and "e" is dropped again.
    const std::vector<Key> keys = typed(std::string(255, 'a')) + typed("bc") +
                                  std::vector<Key>{backspace} + typed("d") + typed("e") +
                                  std::vector<Key>{enter};
    ConsoleOn on(keys);
    const TextValue value = on.console.ask_text(TextValue(""));
    EXPECT_EQ(value.bytes(), std::string(254, 'a') + "d");
    // 255 bytes from column 1: rows 1 to 3 full, 15 bytes on row 4.
    EXPECT_EQ(on.screen.row_text(4), std::string(14, 'a') + "d");
}

TEST(AskText, ErasesBackAcrossARowBoundary) {
    // From column 79 the "a" and "b" fill row 1 and "c" lands in column 1 of row 2. The second
    // Backspace thus has to go back over the edge to clear column 80.
    ConsoleOn on(typed("abc") + std::vector<Key>{backspace, backspace, enter}, {79, 1});
    EXPECT_EQ(on.console.ask_text(TextValue("")).bytes(), "a");
    EXPECT_EQ(on.screen.row_text(1), std::string(78, ' ') + "a");
    EXPECT_EQ(on.screen.row_text(2), "");
}

TEST(AskText, ABreakRequestEndsTheWaitAndDiscardsTypedKeys) {
    ConsoleOn on(typed("abc\r"));
    platform::request_break();
    EXPECT_THROW(on.console.ask_text(TextValue("? ")), BreakEnd);
    // The keys behind the break go as well, the Enter included, so none of them can answer a later
    // prompt.
    EXPECT_EQ(on.keyboard.keys_left(), 0u);
    EXPECT_FALSE(platform::break_requested());
    EXPECT_EQ(on.screen.row_text(1), "?");
}

TEST(Writing, APromptFillingTheBottomRowWaitsToScroll) {
    // Eight bytes from column 73 end exactly in column 80 of the bottom row. The scroll is held
    // back until the ninth byte needs a place.
    ConsoleOn on({}, {73, 25});
    on.console.write_at_cursor("12345678");
    EXPECT_EQ(on.screen.scrolls(), 0);
    EXPECT_TRUE(on.console.cursor().wrap_pending);
    on.console.write_at_cursor("9");
    EXPECT_EQ(on.screen.scrolls(), 1);
    EXPECT_EQ(on.screen.row_text(24).substr(72), "12345678");
    EXPECT_EQ(on.screen.row_text(25), "9");
}

TEST(Writing, ABottomRowWriteThatGoesOnScrollsAtOnce) {
    // Here "a" and "b" take columns 79 and 80, and "c" in the same write forces the scroll, so no
    // wrap is left pending.
    ConsoleOn on({}, {79, 25});
    on.console.write_at_cursor("abc");
    EXPECT_EQ(on.screen.scrolls(), 1);
    EXPECT_EQ(on.screen.row_text(25), "c");
    EXPECT_EQ(on.console.cursor(), (ConsoleCursor{2, 25, false}));
}

TEST(Writing, ControlBytesAreCellsAndOnlyEndLineEndsALine) {
    ConsoleOn on;
    on.console.print_text(TextValue(std::string("a\r\n\0b", 5)));
    EXPECT_EQ(on.screen.row_text(1), std::string("a\r\n\0b", 5));
    EXPECT_EQ(on.console.cursor(), (ConsoleCursor{6, 1, false}));
}

TEST(EndLine, AnEightyByteLineLeavesAnEmptyRow) {
    // The full row already moves the cursor on, or owes a scroll on row 25, and the line end adds
    // one more row. "next" therefore lands on row 3 from row 1, and on row 25 after two scrolls
    // from row 25. Rows are checked relative to it so that both starts share the same checks.
    for (const int start_row : {1, 25}) {
        ConsoleOn on({}, {1, start_row});
        on.console.print_text(TextValue(std::string(80, 'x')));
        on.console.end_line();
        on.console.print_text(TextValue("next"));
        const int next_row = on.console.cursor().row;
        EXPECT_EQ(on.screen.row_text(next_row), "next") << start_row;
        EXPECT_EQ(on.screen.row_text(next_row - 1), "") << start_row;
        EXPECT_EQ(on.screen.row_text(next_row - 2), std::string(80, 'x')) << start_row;
    }
}

TEST(PrintText, TheFitRuleMovesAnItemThatWouldCrossTheEdge) {
    ConsoleOn on({}, {70, 1});
    on.console.print_text(TextValue("ABCDEFGHIJKL"));  // 70 + 12 - 1 > 80
    EXPECT_EQ(on.screen.row_text(2), "ABCDEFGHIJKL");

    // One column further left the item ends in column 69 + 12 - 1 = 80, the last one, and stays on
    // its row.
    ConsoleOn fits({}, {69, 1});
    fits.console.print_text(TextValue("ABCDEFGHIJKL"));
    EXPECT_EQ(fits.screen.row_text(1).substr(68), "ABCDEFGHIJKL");

    ConsoleOn longer({}, {70, 1});
    longer.console.print_text(TextValue(std::string(81, 'y')));  // longer than a line: wraps
    EXPECT_EQ(longer.screen.row_text(1).substr(69), std::string(11, 'y'));
    EXPECT_EQ(longer.screen.row_text(2), std::string(70, 'y'));
}

TEST(PrintNumber, ShowsSignDigitsAndATrailingBlank) {
    struct Case {
        std::int16_t number;
        std::string shown;
    };
    for (const auto& [number, shown] : std::vector<Case>{
             {0, " 0 "}, {12, " 12 "}, {32767, " 32767 "}, {-5, "-5 "}, {-32768, "-32768 "}}) {
        ConsoleOn on;
        on.console.print_text(TextValue("Number of records is "));
        on.console.print_number(number);
        // The number's own trailing blank is missing from `row_text`, so one is added back before
        // comparing.
        EXPECT_EQ(on.screen.row_text(1) + std::string(1, ' '), "Number of records is " + shown);
        // The label is 21 bytes, so the number starts in column 22. The cursor position proves
        // that the trailing blank was really written: 12 takes four cells and leaves it in column
        // 26.
        EXPECT_EQ(on.console.cursor().column, static_cast<int>(22 + shown.size())) << number;
    }
}

TEST(NextZone, MovesToTheNextZoneOrEndsTheLine) {
    struct Case {
        int column;
        int blanks;  // 0: the line ends
    };
    // Zones start in columns 1, 15, 29, 43 and 57 on an 80-column screen. One from column 71 would
    // need to reach column 84, so from 57 onward the move ends the line.
    const std::vector<Case> cases{{1, 14}, {6, 9},  {15, 14}, {27, 2}, {43, 14},
                                  {56, 1}, {57, 0}, {70, 0},  {80, 0}};
    for (const auto& [column, blanks] : cases) {
        ConsoleOn on({}, {column, 5});
        on.console.next_zone();
        const ConsoleCursor expected =
            blanks == 0 ? ConsoleCursor{1, 6, false} : ConsoleCursor{column + blanks, 5, false};
        EXPECT_EQ(on.console.cursor(), expected) << column;
    }
}

TEST(ExportedLine, PutsTheItemsInTheirZones) {
    ConsoleOn on;
    on.console.print_text(TextValue("File "));
    on.console.next_zone();
    on.console.print_text(TextValue("README.TXT  "));
    on.console.next_zone();
    on.console.print_text(TextValue(" exported"));
    on.console.end_line();
    EXPECT_EQ(on.screen.row_text(1), "File          README.TXT     exported");
    EXPECT_EQ(on.screen.cell(15, 1).byte, 'R');
    // The second item leaves the cursor in column 27, and the next zone starts in 29. The leading
    // blank of " exported" takes that cell, putting the "e" in column 30.
    EXPECT_EQ(on.screen.cell(30, 1).byte, 'e');
}

// The rules at the screen's edges, each with the one case that tells it from its near miss.
TEST(ConsoleRules, HoldAtTheEdges) {
    struct Case {
        std::string name;
        int width;
        CellPosition start;
        std::vector<Key> keys;
        std::function<void(Console&)> steps;
        // Row number and expected text. The zone cases leave this empty and rest on the cursor and
        // scroll count alone.
        std::vector<std::pair<int, std::string>> rows;
        ConsoleCursor cursor;
        int scrolls;
    };
    // Leaves just columns 79 and 80 for the reply. A two-byte answer fills the row and costs two
    // scrolls with its line end, while the one-byte answer of the NUL case costs one. The lambdas
    // hold this string by reference, so it must outlive the loop below.
    const std::string prompt(78, 'P');
    // 12 prints as four cells, " 12 ": from column 78 it would reach 81 and moves down, from 77 it
    // ends in 80 and stays. A zone must end before the last column: at width 28 the zone from 15
    // to 28 is refused, at width 29 it is taken.
    const std::vector<Case> cases{
        // The reply's last byte filled the bottom row's last column: Backspace erases it
        // without a scroll, and the line end after the new last byte leaves one empty row.
        {"backspace while wrap-pending",
         80,
         {1, 25},
         typed("ab") + std::vector<Key>{backspace} + typed("c") + std::vector<Key>{enter},
         [&](Console& console) { EXPECT_EQ(console.ask_text(TextValue(prompt)).bytes(), "ac"); },
         {{23, prompt + "ac"}, {24, ""}, {25, ""}},
         {1, 25, false},
         2},
        // The same with a glyph beyond ASCII (ä) and with a key without a character (a NUL).
        {"backspace after a glyph beyond ascii in the last column",
         80,
         {1, 25},
         typed("a\x84") + std::vector<Key>{backspace} + typed("c") + std::vector<Key>{enter},
         [&](Console& console) { EXPECT_EQ(console.ask_text(TextValue(prompt)).bytes(), "ac"); },
         {{23, prompt + "ac"}, {24, ""}, {25, ""}},
         {1, 25, false},
         2},
        {"backspace after a nul in the last column",
         80,
         {1, 25},
         typed("a") + std::vector<Key>{Key{0, false}, backspace, enter},
         [&](Console& console) { EXPECT_EQ(console.ask_text(TextValue(prompt)).bytes(), "a"); },
         {{24, prompt + "a"}, {25, ""}},
         {1, 25, false},
         1},
        {"fit rule skipped while wrap-pending",
         80,
         {1, 25},
         {},
         [](Console& console) {
             // Fills the bottom row and leaves the wrap pending. The item that follows must cost
             // one scroll, not a second one for failing to fit.
             console.write_at_cursor(std::string(80, 'X'));
             console.print_text(TextValue("ABCDEFGHIJKL"));
         },
         {{24, std::string(80, 'X')}, {25, "ABCDEFGHIJKL"}},
         {13, 25, false},
         1},
        {"number fit counts its trailing blank",
         80,
         {78, 1},
         {},
         [](Console& console) { console.print_number(12); },
         {{1, ""}, {2, " 12"}},
         {5, 2, false},
         0},
        {"number that fits with its trailing blank",
         80,
         {77, 1},
         {},
         [](Console& console) { console.print_number(12); },
         {{1, std::string(76, ' ') + " 12"}, {2, ""}},
         {1, 2, false},
         0},
        {"zone at width 28",
         28,
         {1, 1},
         {},
         [](Console& console) { console.next_zone(); },
         {},
         {1, 2, false},
         0},
        {"zone at width 29",
         29,
         {1, 1},
         {},
         [](Console& console) { console.next_zone(); },
         {},
         {15, 1, false},
         0},
        {"zone at width 42",
         42,
         {15, 1},
         {},
         [](Console& console) { console.next_zone(); },
         {},
         {1, 2, false},
         0},
        {"zone at width 56",
         56,
         {29, 1},
         {},
         [](Console& console) { console.next_zone(); },
         {},
         {1, 2, false},
         0},
        {"zone at width 70",
         70,
         {43, 1},
         {},
         [](Console& console) { console.next_zone(); },
         {},
         {1, 2, false},
         0},
    };
    for (const auto& rule : cases) {
        ConsoleOn on(rule.keys, rule.start, rule.width);
        rule.steps(on.console);
        for (const auto& [row, text] : rule.rows) {
            EXPECT_EQ(on.screen.row_text(row), text) << rule.name << ", row " << row;
        }
        EXPECT_EQ(on.console.cursor(), rule.cursor) << rule.name;
        EXPECT_EQ(on.screen.scrolls(), rule.scrolls) << rule.name;
    }
}

TEST(PrintText, ActsOnABreakRequestBeforeWriting) {
    ConsoleOn on;
    platform::request_break();
    EXPECT_THROW(on.console.print_text(TextValue("File ")), BreakEnd);
    EXPECT_EQ(on.screen.row_text(1), "");
    // The line end and the zone moves do not check.
    platform::request_break();
    // The first request was used up by the throw above, so a new one has to be pending for these
    // two calls to show anything.
    EXPECT_NO_THROW(on.console.end_line());
    EXPECT_NO_THROW(on.console.next_zone());
}

}  // namespace
}  // namespace topic_export
