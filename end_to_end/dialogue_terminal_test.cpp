// The dialogue of the built program in a real terminal emulator.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/posix/session.hpp"

namespace topic_export::testing {
namespace {

// No drive is mapped and no installation exists for these runs, so the tests that use these
// options as they stand end with the quit key before anything is exported.
TerminalEmulator::Options plain_options() {
    TerminalEmulator::Options options;
    options.program = TOPIC_EXPORT_BINARY;
    options.working_directory = "/";
    return options;
}

TEST(Dialogue, BothQuestionsWithAnEmptyRowBetween) {
    TerminalEmulator terminal(plain_options());
    ASSERT_TRUE(terminal.wait_for_text(1, first_question));
    EXPECT_EQ(terminal.row_text(1), "Path to MORQ Directory?");
    // The cursor may be shown by output that arrives after the question's text, so its visibility
    // is polled and not checked once.
    EXPECT_TRUE(terminal.pump_until([&] { return terminal.cursor_visible(); }, 1s));
    // The question has 23 characters and a blank follows it, so the reply starts in column 25. The
    // row text comes without its trailing blanks, which is why the cursor column is checked as
    // well.
    EXPECT_EQ(terminal.cursor_column(), 25);
    const auto prompt_cell = terminal.cell(1, 1);
    EXPECT_EQ(prompt_cell.foreground, 7);
    EXPECT_EQ(prompt_cell.background, 0);

    terminal.type("abc");
    ASSERT_TRUE(terminal.wait_for_text(1, "? abc"));
    // A cell is addressed by column first, then row: this is column 25 of row 1, the first
    // character of the reply.
    EXPECT_EQ(terminal.cell(25, 1).glyph, "a");
    EXPECT_EQ(terminal.cursor_column(), 28);
    terminal.type("\r");
    ASSERT_TRUE(terminal.wait_for_text(3, second_question));
    EXPECT_EQ(terminal.row_text(2), "");
    EXPECT_EQ(terminal.row_text(3), "Select Database Topic letter (i.e. F for Files)?");
    // The second question has 48 characters and a blank, which puts the reply in column 50.
    EXPECT_EQ(terminal.cursor_column(), 50);
    EXPECT_EQ(terminal.cursor_row(), 3);

    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

TEST(Dialogue, TheQuitKeyEndsAtOnceAndGivesTheTerminalBack) {
    TerminalEmulator terminal(plain_options());
    ASSERT_TRUE(terminal.wait_for_text(1, first_question));
    terminal.type("C:\\PARTLY");
    ASSERT_TRUE(terminal.wait_for_text(1, "PARTLY"));
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    // The quit key comes in the middle of a reply, without Enter; the terminal settings must still
    // be those from before the start.
    EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.row_text(1), "Path to MORQ Directory? C:\\PARTLY");
    EXPECT_EQ(terminal.row_text(2), "");
}

// Where the dialogue stands after what the terminal holds when the program starts: keys typed
// before it answer the first question, earlier content stays and the dialogue starts at the
// cursor, a prompt that fills the bottom row scrolls only at the next write.
TEST(Dialogue, WhatTheTerminalHoldsAtTheStartStays) {
    struct Start {
        const char* what;
        std::string earlier_output;
        std::string typed_ahead;
        bool echo;  // the terminal's own echo before the program
        int question_row;
        std::string_view question;
        std::vector<std::pair<int, std::string>> rows;
        std::function<void(TerminalEmulator&)> then;
    };
    const std::vector<Start> starts{
        {"keys typed before the start",
         "",
         "EARLY\r",
         false,
         3,
         second_question,
         {{1, "Path to MORQ Directory? EARLY"}},
         nullptr},
        {"earlier content",
         "$ topic-export\r\n",
         "",
         true,
         2,
         first_question,
         {{1, "$ topic-export"}},
         nullptr},
        {"a prompt that fills the bottom row",
         "earlier content\x1b[25;57H",
         "",
         true,
         25,
         first_question,
         {{1, "earlier content"}, {25, std::string(56, ' ') + "Path to MORQ Directory?"}},
         [](TerminalEmulator& terminal) {
             terminal.type("x");
             ASSERT_TRUE(terminal.wait_for_text(25, "x"));
             EXPECT_EQ(terminal.row_text(25), "x");
             EXPECT_EQ(terminal.row_text(24), std::string(56, ' ') + "Path to MORQ Directory?");
             EXPECT_EQ(terminal.row_text(1), "");
             EXPECT_EQ(terminal.cell(1, 25).background, 0);
         }},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        TerminalEmulator::Options options = plain_options();
        options.earlier_output = start.earlier_output;
        options.typed_ahead = start.typed_ahead;
        options.echo = start.echo;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_text(start.question_row, start.question));
        terminal.pump_for(100ms);
        for (const auto& [row, text] : start.rows) EXPECT_EQ(terminal.row_text(row), text);
        if (start.then) start.then(terminal);
        terminal.type(quit_key);
        EXPECT_EQ(terminal.wait_for_exit(), 0);
    }
}

// Earlier output that filled its row to the last column (the terminal's wrap pending): the
// dialogue starts on the next row and every character stays; on the bottom row the screen
// scrolls first.
TEST(Dialogue, EarlierOutputThatFilledItsRowKeepsItsLastCharacter) {
    const std::string zeros(80, '0');
    for (const int row : {1, 25}) {
        SCOPED_TRACE(row);
        TerminalEmulator::Options options = plain_options();
        options.earlier_output = std::string(static_cast<std::size_t>(row - 1), '\n') + zeros;
        TerminalEmulator terminal(options);
        const int question_row = row == 25 ? 25 : row + 1;
        ASSERT_TRUE(terminal.wait_for_text(question_row, first_question)) << terminal.screen_text();
        EXPECT_EQ(terminal.row_text(question_row - 1), zeros);
        EXPECT_EQ(terminal.row_text(question_row), "Path to MORQ Directory?");
        terminal.type(quit_key);
        EXPECT_EQ(terminal.wait_for_exit(), 0);
    }
}

// Text before the cursor on its row (a prompt without its line end), and a stop and continue
// while the program still waits for the terminal's answer: the question starts after the text,
// never over it from column 1.
TEST(Dialogue, AStopDuringTheStartLeavesTheTextBeforeTheCursor) {
    TerminalEmulator::Options options = plain_options();
    options.earlier_output = "xyz";
    options.answer_delay = 300ms;
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.pump_until(
        [&] { return terminal.output().find("\x1b[6n") != std::string::npos; }));
    terminal.send_signal(SIGSTOP);
    terminal.pump_for(100ms);
    terminal.send_signal(SIGCONT);
    ASSERT_TRUE(terminal.wait_for_text(1, first_question)) << terminal.screen_text();
    terminal.pump_for(200ms);
    EXPECT_EQ(terminal.row_text(1), "xyzPath to MORQ Directory?");
    terminal.type("C:");
    EXPECT_TRUE(terminal.wait_for_text(1, "xyzPath to MORQ Directory? C:"));
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// On the bottom row of the terminal's own size, also one taller than the PC's 25 rows.
TEST(Dialogue, ATerminalThatNeverAnswersStartsOnTheBottomRow) {
    for (const int height : {25, 40}) {
        TerminalEmulator::Options options = plain_options();
        options.answering = TerminalEmulator::Answering::none;
        options.height = height;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_text(height, first_question)) << terminal.screen_text();
        terminal.type(quit_key);
        EXPECT_EQ(terminal.wait_for_exit(), 0);
        EXPECT_TRUE(terminal.cursor_visible());
    }
}

TEST(Dialogue, SpecialKeysAddANulAndEditingKeysErase) {
    TerminalEmulator terminal(plain_options());
    ASSERT_TRUE(terminal.wait_for_text(1, first_question));
    terminal.type("ab\x1bOPc\x7f\x1b[Dz\x1b[A");
    // The last key adds a NUL, which leaves no visible text to wait for, so the test lets a fixed
    // time pass.
    terminal.pump_for(300ms);
    // a, b, the F1 key's NUL, c erased, the NUL erased by Left, z, then Up's NUL.
    EXPECT_EQ(terminal.row_text(1), "Path to MORQ Directory? abz");
    // The characters a, b, z and the NUL from Up take columns 25 to 28, so the cursor stands in
    // column 29. The NUL looks like a blank, and the row text alone would not show that it is
    // there.
    EXPECT_EQ(terminal.cursor_column(), 29);
    terminal.type("\x1b");  // Esc alone, after the delay: the reply is gone
    terminal.pump_for(300ms);
    EXPECT_EQ(terminal.row_text(1), "Path to MORQ Directory?");
    EXPECT_EQ(terminal.cursor_column(), 25);
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// Ctrl+J, Ctrl+S and Ctrl+C are characters of the reply at either question, shown as their
// glyphs: only Enter ends a reply, the screen never freezes and nothing ends the run.
TEST(Dialogue, ControlKeysAreReplyCharactersAtBothQuestions) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    terminal.type("AB\nC\x13\x03");
    // Codes 0A, 13 and 03 appear as their code page 437 glyphs, in the order they were typed.
    ASSERT_TRUE(terminal.wait_for_text(1, "? AB\u25D9C\u203C\u2665"));
    terminal.type("D");  // output still flows after Ctrl+S
    ASSERT_TRUE(terminal.wait_for_text(1, "? AB\u25D9C\u203C\u2665D"));
    terminal.pump_for(100ms);
    // Seven erasures for the seven characters A, B, Ctrl+J, C, Ctrl+S, Ctrl+C and D: a control
    // character counts as one, like a letter.
    terminal.type("\x7f\x7f\x7f\x7f\x7f\x7f\x7f");
    // The whole row is compared, because the question's text is there before the erasing too and a
    // search for it would succeed at once.
    ASSERT_TRUE(
        terminal.pump_until([&] { return terminal.row_text(1) == "Path to MORQ Directory?"; }));
    terminal.type("C:\\MORQ\r");
    ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
    terminal.type("\n");
    ASSERT_TRUE(terminal.wait_for_text(3, "? \u25D9"));
    // The first key erases the Ctrl+J, leaving F alone as the reply. The literal is split because
    // F is a hex digit and would otherwise become part of the escape.
    terminal.type(
        "\x7f"
        "F\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

// An earlier program left a scroll region (the cursor below it) and the keypad in application
// mode: the dialogue starts where the cursor stood, the whole screen scrolls, and the keypad's
// Enter ends a reply.
TEST(Dialogue, ATerminalLeftInAnOddStateIsPutRight) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"MANY", 'F'}});
    std::vector<TestEntry> entries;
    for (int entry = 1; entry <= 30; ++entry) entries.push_back({"E" + std::to_string(entry), "x"});
    installation.write_data("MANY", entries);
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    // In order: a scroll region of rows 5 to 10, the cursor to row 20, then application mode for
    // the cursor keys and for the keypad.
    options.earlier_output = "earlier\r\n\x1b[5;10r\x1b[20;1H\x1b[?1h\x1b=";
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_text(20, first_question)) << terminal.screen_text();
    // In application mode the keypad's Enter sends ESC O M instead of a carriage return.
    terminal.type("C:\\MORQ\x1bOM");
    ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
    terminal.type("F\x1bOM");
    ASSERT_EQ(terminal.wait_for_exit(), 0);
    // 36 rows were written from row 20 on: the screen scrolled by 31 rows, line after line.
    for (int row = 1; row <= 23; ++row) {
        // Row 1 shows E8 and row 23 shows E30; E1 to E7 have scrolled off the top. Had only the
        // old region scrolled, this unbroken run would not appear.
        std::string name = "E" + std::to_string(row + 7);
        name.resize(12, ' ');
        EXPECT_EQ(terminal.row_text(row), "File          " + name + "   exported") << "row " << row;
    }
    EXPECT_EQ(terminal.row_text(24), "File Closed");
}

// The keypad left in application mode by an earlier program is numeric again at the start: its
// digits are digits of the reply, not keys without a character.
TEST(Dialogue, TheKeypadsDigitsAreDigitsWhateverModeItWasLeftIn) {
    TerminalEmulator::Options options = plain_options();
    options.earlier_output = "\x1b=";
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    for (const int digit : {1, 2, 3}) terminal.press_keypad(digit);
    EXPECT_TRUE(terminal.wait_for_screen_text("Path to MORQ Directory? 123"))
        << terminal.screen_text();
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

// Origin mode left on, with a scroll region: the question appears where the cursor stood.
TEST(Dialogue, OriginModeLeftOnChangesNothingOfWhereTheDialogueStarts) {
    TerminalEmulator::Options options = plain_options();
    // In origin mode rows count from the top of the region, so row 9 of a region that starts at
    // row 3 is screen row 3 + 9 - 1 = 11. A question on row 9 would mean that the relative number
    // was taken for a screen row.
    options.earlier_output = "earlier\r\n\x1b[3;20r\x1b[?6h\x1b[9;1H";  // row 11 of the screen
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_text(11, first_question)) << terminal.screen_text();
    terminal.type("abc");
    ASSERT_TRUE(terminal.wait_for_text(11, "? abc"));
    EXPECT_EQ(terminal.row_text(1), "earlier");
    EXPECT_EQ(terminal.cursor_row(), 11);
    EXPECT_EQ(terminal.cursor_column(), 28);
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

TEST(Dialogue, ATypedUmlautEchoesAndSelectsTheUpperCaseTopic) {
    TestInstallation installation;
    installation.write_paths();
    // In code page 437, 8E is Ä and 84 is ä. The typed ä is echoed as typed but matched as Ä, so
    // UMLAUT is exported and PLAIN, whose letter is the lower-case one, is not.
    installation.write_topics({{"UMLAUT", '\x8E'}, {"PLAIN", '\x84'}});
    installation.write_data("UMLAUT", {{"A.TXT", "x"}});
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    terminal.type("C:\\MORQ\r");
    ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
    terminal.type("ä");
    ASSERT_TRUE(terminal.wait_for_text(3, "? ä"));
    terminal.type("\r");
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.row_text(4), "UMLAUT   opened for input");
    EXPECT_TRUE(installation.has_listing("UMLAUT"));
    EXPECT_FALSE(installation.has_listing("PLAIN"));
}

TEST(Dialogue, RedirectedStandardStreamsChangeNothing) {
    TerminalEmulator::Options options = plain_options();
    // Keys typed at the terminal must still reach the reply although standard input does not lead
    // there.
    options.standard_input_null = true;
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_text(1, first_question));
    terminal.type("still typed");
    ASSERT_TRUE(terminal.wait_for_text(1, "still typed"));
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

}  // namespace
}  // namespace topic_export::testing
