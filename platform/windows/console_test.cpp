#include "platform/windows/console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/break_request.hpp"
#include "platform/windows/wait.hpp"
#include "services/console/console.hpp"

namespace topic_export::platform {
namespace {

// The console's own input, to write key and window events into.
HANDLE console_input() {
    return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// Builds the record Windows would deliver for one key: a press unless down is false, with no
// modifier held unless state names one. The scan code stays zero, so the cases must pass on
// virtual key, character and control state alone.
KEY_EVENT_RECORD key_event(WORD virtual_key, wchar_t character, bool down = true, DWORD state = 0) {
    KEY_EVENT_RECORD event{};
    event.dwControlKeyState = state;
    event.bKeyDown = down ? TRUE : FALSE;
    event.wRepeatCount = 1;
    event.wVirtualKeyCode = virtual_key;
    event.uChar.UnicodeChar = character;
    return event;
}

TEST(ConsoleKeys, KeyEventsAreThePcKeys) {
    struct Case {
        const char* what;
        KEY_EVENT_RECORD event;
        std::optional<Key> key;  // nothing: no key of its own
        bool is_break = false;
    };
    // Characters are expected in code page 437: U+00E4 becomes 0x84, and the euro sign, which that
    // page lacks, becomes 0. The arrows, F1 and Home also arrive as 0, and of these only the Left
    // arrow sets the second Key field. Left Alt with z gives 0, but Right Alt with Ctrl gives '@',
    // because Windows reports AltGr as that pair.
    const std::vector<Case> cases{
        {"letter", key_event('A', L'a'), Key{'a', false}},
        {"Enter", key_event(VK_RETURN, L'\r'), Key{0x0D, false}},
        {"Backspace", key_event(VK_BACK, L'\b'), Key{0x08, false}},
        {"Ctrl+Enter is a line feed", key_event(VK_RETURN, L'\n', true, LEFT_CTRL_PRESSED),
         Key{0x0A, false}},
        {"Ctrl+Backspace is DEL", key_event(VK_BACK, 0x7F, true, RIGHT_CTRL_PRESSED),
         Key{0x7F, false}},
        {"Esc without its character", key_event(VK_ESCAPE, 0), Key{0x1B, false}},
        {"Left arrow", key_event(VK_LEFT, 0), Key{0, true}},
        {"Right arrow", key_event(VK_RIGHT, 0), Key{0, false}},
        {"F1", key_event(VK_F1, 0), Key{0, false}},
        {"Home", key_event(VK_HOME, 0), Key{0, false}},
        {"Ctrl+C is a character", key_event('C', L'\x03'), Key{0x03, false}},
        {"Tab", key_event(VK_TAB, L'\t'), Key{0x09, false}},
        {"umlaut", key_event(0xDE, L'\u00E4'), Key{0x84, false}},
        {"no code page 437 form", key_event('E', L'\u20AC'), Key{0, false}},
        {"Alt with a letter", key_event('Z', L'z', true, LEFT_ALT_PRESSED), Key{0, false}},
        {"AltGr types its character",
         key_event('Q', L'@', true, RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED), Key{'@', false}},
        {"Shift alone", key_event(VK_SHIFT, 0), std::nullopt},
        {"a release", key_event('A', L'a', false), std::nullopt},
        {"Ctrl+Break", key_event(VK_CANCEL, 0), Key{}, true},
    };
    for (const auto& test : cases) {
        const auto got = console_key_of(test.event);
        // A mismatch has to stop the test here, since the checks below dereference both optionals.
        ASSERT_EQ(got.has_value(), test.key.has_value()) << test.what;
        if (!got) continue;
        // For Ctrl+Break the key must be the default Key{}, so that is_break alone carries the
        // meaning.
        EXPECT_EQ(got->key, *test.key) << test.what;
        EXPECT_EQ(got->is_break, test.is_break) << test.what;
    }
}

// How each scroll reaches the console, where the console's own scroll and the cells differ on
// Windows though not under Wine: a run to the last column would wrap before its line end.
TEST(ConsoleScroll, TheWayOfEachScrollFollowsTheConsole) {
    struct Case {
        const char* what;
        ScrollConditions now;
        ScrollWay way;
    };
    const auto progress_line = [] {
        ScrollConditions now;
        now.run_start = CellPosition{1, 25};
        now.run_length = 37;
        return now;
    };
    std::vector<Case> cases{
        {"a progress line on the bottom row", progress_line(), {true, true, false}},
        {"nothing pending", ScrollConditions{}, {true, false, false}},
    };
    const auto with = [&](const char* what, auto change, ScrollWay way) {
        ScrollConditions now = progress_line();
        change(now);
        cases.push_back({what, now, way});
    };
    with("a run after column 1",
         [](ScrollConditions& now) {
             now.run_start = {30, 25};
         },
         {true, true, false});
    with("a run to the last column", [](ScrollConditions& now) { now.run_length = 80; },
         {true, false, false});
    with("a run ending one short of it", [](ScrollConditions& now) { now.run_length = 79; },
         {true, true, false});
    with("a run above the bottom row",
         [](ScrollConditions& now) {
             now.run_start = {1, 24};
         },
         {true, false, false});
    with("a control glyph in the run", [](ScrollConditions& now) { now.run_plain = false; },
         {true, false, false});
    with("a buffer taller than the window", [](ScrollConditions& now) { now.buffer_rows = 9001; },
         {true, true, true});
    with("the window at the buffer's end",
         [](ScrollConditions& now) {
             now.buffer_rows = 9001;
             now.window_bottom = 9000;
         },
         {true, true, false});
    with("another attribute", [](ScrollConditions& now) { now.attribute = 0x1F; },
         {false, false, false});
    with("a window scrolled sideways", [](ScrollConditions& now) { now.window_left = 4; },
         {false, false, false});
    with("output without processed line ends",
         [](ScrollConditions& now) { now.line_ends_processed = false; }, {false, false, false});
    for (const Case& test : cases) {
        const ScrollWay way = scroll_way(test.now);
        EXPECT_EQ(way.by_line_end, test.way.by_line_end) << test.what;
        EXPECT_EQ(way.run_as_text, test.way.run_as_text) << test.what;
        EXPECT_EQ(way.window_follows, test.way.window_follows) << test.what;
    }
}

// The break key as a key event in the console's own input (Wine cannot deliver Ctrl+Break
// itself): the wait for a key ends on it.
TEST(ConsoleKeys, ACtrlBreakKeyEventEndsTheWaitForAKey) {
    const bool had_console = GetConsoleWindow() != nullptr ||
                             CreateFileW(L"CONIN$", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE;
    if (!had_console) AllocConsole();
    auto console = WindowsConsole::open();
    if (!console) GTEST_SKIP() << "no console can be had here";
    clear_every_request();
    const HANDLE input = console_input();
    INPUT_RECORD records[2]{};
    records[0].EventType = KEY_EVENT;
    records[0].Event.KeyEvent = key_event('X', L'x');
    records[1].EventType = KEY_EVENT;
    records[1].Event.KeyEvent = key_event(VK_CANCEL, 0);
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(input, records, 2, &written));
    // The break overtakes the key typed before it, as on the PC.
    EXPECT_EQ(console->wait_key(), Input::break_request());
    EXPECT_TRUE(break_requested());
    clear_every_request();
    console->restore();
    CloseHandle(input);
}

std::uint64_t cpu_time_of_process() {
    FILETIME created{}, ended{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto ticks = [](FILETIME time) {
        return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return ticks(kernel) + ticks(user);  // in 100 ns
}

// A wait for a key with nothing typed sleeps: it ends at its deadline, not at once, and takes
// next to no processor time; also after a break request was set and cleared (a wakeup event
// left set would end every wait at once, and the question's wait would spin).
TEST(ConsoleKeys, AWaitWithNothingTypedSleepsAlsoAfterAClearedBreak) {
    auto console = WindowsConsole::open();
    if (!console) GTEST_SKIP() << "no console here";
    const HANDLE input = console_input();
    FlushConsoleInputBuffer(input);
    for (const bool break_cleared : {false, true}) {
        SCOPED_TRACE(break_cleared ? "after a cleared break" : "from the start");
        if (break_cleared) {
            request_break();
            clear_every_request();
        }
        const std::uint64_t before = cpu_time_of_process();
        EXPECT_EQ(wait_for(input, Deadline::after(std::chrono::milliseconds(1000))),
                  Came::deadline);
        // A second's wait that spun would take most of a second of processor time.
        EXPECT_LT(cpu_time_of_process() - before, 3'000'000u);
    }
    console->restore();
    CloseHandle(input);
}

// A resize of the console's window comes as an input event among the keys: once it has been
// read, the screen is taken again (its size and where the cursor stands).
TEST(ConsoleKeys, AResizeEventAmongTheKeysIsNoticed) {
    auto console = WindowsConsole::open();
    if (!console) GTEST_SKIP() << "no console here";
    const HANDLE input = console_input();
    FlushConsoleInputBuffer(input);
    INPUT_RECORD records[2]{};
    records[0].EventType = WINDOW_BUFFER_SIZE_EVENT;
    records[0].Event.WindowBufferSizeEvent.dwSize = COORD{100, 30};
    records[1].EventType = KEY_EVENT;
    records[1].Event.KeyEvent = key_event('X', L'x');
    DWORD written = 0;
    EXPECT_EQ(console->ask_cursor_if_changed(), std::nullopt);  // nothing happened yet
    ASSERT_TRUE(WriteConsoleInputW(input, records, 2, &written));
    EXPECT_EQ(console->wait_key(), Input::of(Key{'x', false}));
    EXPECT_TRUE(console->ask_cursor_if_changed());
    EXPECT_EQ(console->ask_cursor_if_changed(), std::nullopt);  // taken once
    console->restore();
    CloseHandle(input);
}

// A console whose window is scrolled down its buffer, with the cursor above the window's bottom
// row: the dialogue starts on the cursor's row of the window.
TEST(WindowsConsole, AScrolledWindowStartsAtTheCursorsRow) {
    const HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) {
        GTEST_SKIP() << "no console here";
    }
    const CONSOLE_SCREEN_BUFFER_INFO original = info;
    const SHORT rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    const SHORT top = 10;
    SMALL_RECT window{info.srWindow.Left, top, info.srWindow.Right,
                      static_cast<SHORT>(top + rows - 1)};
    if (info.dwSize.Y < top + rows) {
        SetConsoleScreenBufferSize(output, COORD{info.dwSize.X, static_cast<SHORT>(top + rows)});
        GetConsoleScreenBufferInfo(output, &info);
    }
    if (info.dwSize.Y < top + rows || !SetConsoleWindowInfo(output, TRUE, &window) ||
        !SetConsoleCursorPosition(output, COORD{0, static_cast<SHORT>(top + 4)})) {
        CloseHandle(output);
        GTEST_SKIP() << "this console's window cannot be scrolled down its buffer";
    }
    GetConsoleScreenBufferInfo(output, &info);
    const int expected_row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
    auto console = WindowsConsole::open();
    ASSERT_TRUE(console);
    EXPECT_EQ(console->cursor_at_start().row, expected_row);
    EXPECT_EQ(console->cursor_at_start().column, 1);
    console->restore();
    // The console as it was, for the tests after this one.
    SetConsoleWindowInfo(output, TRUE, &original.srWindow);
    SetConsoleScreenBufferSize(output, original.dwSize);
    SetConsoleCursorPosition(output, original.dwCursorPosition);
    CloseHandle(output);
}

// Key events as a real console delivers them, written into its input and read as a reply: a
// held key's repeat count, Caps Lock alone, Alt (left or right) with a letter, AltGr as a German
// layout reports it (right Alt with left Ctrl), Ctrl with a letter, Esc and Enter.
TEST(WindowsConsole, KeyEventsInTheConsolesInputMakeTheReply) {
    auto console = WindowsConsole::open();
    if (!console) GTEST_SKIP() << "no console here";
    const HANDLE input = console_input();
    constexpr DWORD altgr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
    std::vector<KEY_EVENT_RECORD> events{key_event('X', L'x'),
                                         key_event(VK_ESCAPE, 0),  // Esc erases the x
                                         key_event('A', L'a'),
                                         key_event(VK_CAPITAL, 0),
                                         key_event(VK_CAPITAL, 0, false),
                                         key_event('B', L'B', true, CAPSLOCK_ON),
                                         key_event('B', L'B', false, CAPSLOCK_ON),
                                         key_event('Z', L'z', true, LEFT_ALT_PRESSED),
                                         key_event('Y', L'y', true, RIGHT_ALT_PRESSED),
                                         key_event(0xDB, L'\\', true, altgr),
                                         key_event('Q', L'@', true, altgr),
                                         key_event('C', L'\x03', true, LEFT_CTRL_PRESSED),
                                         key_event(VK_RETURN, L'\r')};
    events[2].wRepeatCount = 3;  // held: three a
    std::vector<INPUT_RECORD> records(events.size());
    for (std::size_t index = 0; index < events.size(); ++index) {
        records[index].EventType = KEY_EVENT;
        records[index].Event.KeyEvent = events[index];
    }
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(input, records.data(), static_cast<DWORD>(records.size()), &written));
    Console dialogue(*console, *console);
    const TextValue reply = dialogue.ask_text(TextValue("? "));
    EXPECT_EQ(std::string(reply.bytes()), std::string("aaaB\0\0\\@\x03", 9));
    console->restore();
    CloseHandle(input);
}

// The console's input mode while the program runs (processed input off), and as it was after.
TEST(WindowsConsole, GivesTheInputModeAndTheCursorBack) {
    auto console = WindowsConsole::open();
    if (!console) GTEST_SKIP() << "no console here";
    const HANDLE input = console_input();
    const HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD during = 0;
    GetConsoleMode(input, &during);
    EXPECT_EQ(during & ENABLE_PROCESSED_INPUT, 0u);
    console->show_cursor(false);
    CONSOLE_CURSOR_INFO hidden{};
    GetConsoleCursorInfo(output, &hidden);
    EXPECT_FALSE(hidden.bVisible);
    console->restore();
    console.reset();
    DWORD after = 0;
    GetConsoleMode(input, &after);
    EXPECT_NE(after & ENABLE_PROCESSED_INPUT, 0u);
    CONSOLE_CURSOR_INFO shown{};
    GetConsoleCursorInfo(output, &shown);
    EXPECT_TRUE(shown.bVisible);
    CloseHandle(input);
    CloseHandle(output);
}

// Reads one row of the screen buffer, returning its characters and putting one attribute per cell
// in the caller's vector. Row and left are buffer coordinates, which start at 0 and differ from
// window positions once the window has moved.
std::wstring cells_of_row(HANDLE output, SHORT row, SHORT left, int width,
                          std::vector<WORD>& attributes) {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width));
    // Both edges of a SMALL_RECT are inclusive: left 0 and width 80 give a right edge of 79.
    SMALL_RECT area{left, row, static_cast<SHORT>(left + width - 1), row};
    ReadConsoleOutputW(output, cells.data(), COORD{static_cast<SHORT>(width), 1}, COORD{0, 0},
                       &area);
    std::wstring text;
    // The caller passes the same vector for several rows; without the clear, the counts would
    // include earlier ones.
    attributes.clear();
    for (const CHAR_INFO& cell : cells) {
        text.push_back(cell.Char.UnicodeChar);
        attributes.push_back(cell.Attributes);
    }
    return text;
}

// A progress line on the bottom row and the scroll after it, whichever way the console takes:
// the line one row up in its cells and attribute, the row above it one row up too, the bottom
// row blank, the cursor where it was put, and the console's own attribute as it was.
TEST(WindowsConsole, AScrollMovesTheCellsUpAndBlanksTheBottomRow) {
    // The column counts from 1, bytes are in code page 437, and shown is the same text in UTF-16
    // as the cells should hold it.
    struct Case {
        const char* what;
        int column;
        std::string bytes;
        std::uint8_t attribute;
        std::wstring shown;
        bool taller_buffer = false;  // the window above the buffer's last row
    };
    // Bytes below 0x20 must be drawn and not obeyed: 0x0A shows its glyph and moves nothing. Ten
    // characters from column 71 end exactly in column 80, the edge of an 80-column window. The
    // literal is split after 0x80 because A and F are hex digits and would be read as part of the
    // escape.
    const std::vector<Case> cases = {
        {"a progress line", 1, "File          M\x9aLLER.ZIP    exported", 0x07,
         L"File          MÜLLER.ZIP    exported"},
        {"a run after column 1", 15,
         "\x80"
         "AF\x90.TXT",
         0x07, L"ÇAFÉ.TXT"},
        {"control bytes' glyphs", 1, std::string("\x01\x07\x0A\x0D\x1B", 5), 0x07, L"☺•◙♪←"},
        {"a run to the last column", 71, "0123456789", 0x07, L"0123456789"},
        {"another attribute", 1, "File", 0x1F, L"File"},
        {"a buffer taller than the window", 1, "File          TELIX.ZIP      exported", 0x07,
         L"File          TELIX.ZIP      exported", true},
        {"another attribute in a taller buffer", 1, "File", 0x1F, L"File", true},
    };
    const HANDLE output =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    // Holds the buffer size and attribute found at the start, which the test puts back.
    CONSOLE_SCREEN_BUFFER_INFO before{};
    if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &before)) {
        GTEST_SKIP() << "no console here";
    }
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // No case writes 0x1E, so finding it after restore() shows that the console's attribute
        // came back and was not merely left by the last output.
        SetConsoleTextAttribute(output, 0x1E);
        if (test.taller_buffer) {
            // The buffer grows before the console is opened, so the object meets the taller buffer
            // from its start.
            ASSERT_TRUE(SetConsoleScreenBufferSize(
                output, COORD{before.dwSize.X, static_cast<SHORT>(before.dwSize.Y + 10)}));
        }
        auto console = WindowsConsole::open();
        ASSERT_NE(console, nullptr);
        const int width = console->width();
        const int height = console->height();
        // The longest run reaches column 80, and the checks look at three rows.
        ASSERT_GE(width, 80);
        ASSERT_GE(height, 3);
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(output, &info);
        if (test.taller_buffer) {
            // Whatever stands below the window comes into it blank.
            DWORD filled = 0;
            const COORD below{0, static_cast<SHORT>(info.srWindow.Bottom + 1)};
            // No expected row holds an x or the attribute 0x4F, so anything left of this row after
            // the scroll fails the checks.
            FillConsoleOutputCharacterW(output, L'x', static_cast<DWORD>(width), below, &filled);
            FillConsoleOutputAttribute(output, 0x4F, static_cast<DWORD>(width), below, &filled);
        }
        console->put(CellPosition{1, height - 1}, std::string(static_cast<std::size_t>(width), '-'),
                     0x07);
        // The whole bottom row takes the case's attribute first, because the later run covers only
        // part of it and every cell is checked.
        console->put(CellPosition{1, height}, std::string(static_cast<std::size_t>(width), ' '),
                     test.attribute);
        console->put(CellPosition{test.column, height}, test.bytes, test.attribute);
        console->scroll_up(test.attribute);
        console->move_cursor(CellPosition{1, height});
        // The reads below bypass the console object, so whatever it still holds back has to be
        // written first.
        console->flush();

        // The window's rows now, wherever the scroll left the window in its buffer.
        GetConsoleScreenBufferInfo(output, &info);
        const SMALL_RECT window = info.srWindow;
        std::vector<WORD> attributes;
        // In a window of 25 rows the dashes went to row 24 and the text to row 25. After one
        // scroll they belong in rows 23 and 24, which are Bottom - 2 and Bottom - 1 in the buffer.
        const std::wstring above = cells_of_row(output, static_cast<SHORT>(window.Bottom - 2),
                                                window.Left, width, attributes);
        EXPECT_EQ(above, std::wstring(static_cast<std::size_t>(width), L'-'));
        const std::wstring line = cells_of_row(output, static_cast<SHORT>(window.Bottom - 1),
                                               window.Left, width, attributes);
        std::wstring expected(static_cast<std::size_t>(width), L' ');
        // Columns count from 1 and the string from 0, so column 15 starts at index 14.
        expected.replace(static_cast<std::size_t>(test.column - 1), test.shown.size(), test.shown);
        EXPECT_EQ(line, expected);
        // The count must equal the width: the blanks around the text carry the attribute too.
        EXPECT_EQ(std::count(attributes.begin(), attributes.end(), test.attribute), width);
        const std::wstring bottom =
            cells_of_row(output, window.Bottom, window.Left, width, attributes);
        EXPECT_EQ(bottom, std::wstring(static_cast<std::size_t>(width), L' '));
        EXPECT_EQ(std::count(attributes.begin(), attributes.end(), test.attribute), width);
        // Position {1, height} is the window's bottom left cell, so the column to expect is the
        // window's left edge.
        EXPECT_EQ(info.dwCursorPosition.X, window.Left);
        EXPECT_EQ(info.dwCursorPosition.Y, window.Bottom);

        console->restore();
        console.reset();
        GetConsoleScreenBufferInfo(output, &info);
        EXPECT_EQ(info.wAttributes, 0x1E);
        // The next case starts from the first size again, and the buffer shrinks only once the
        // console object is gone.
        if (test.taller_buffer) SetConsoleScreenBufferSize(output, before.dwSize);
    }
    SetConsoleTextAttribute(output, before.wAttributes);
    CloseHandle(output);
}

}  // namespace
}  // namespace topic_export::platform
