// What the terminal sends, fed byte by byte: keys, and the answers to the start-up questions.
#include "platform/posix/terminal/input.hpp"

#include <gtest/gtest.h>

#include "platform/break_request.hpp"

namespace topic_export::platform {
namespace {

TerminalInput input() {
    return TerminalInput(std::uint8_t{0x1C}, std::uint8_t{0x1A}, Charset::utf8(), true);
}

TEST(TerminalInput, TheStartUpAnswersAreTakenAndNeverKeys) {
    TerminalInput terminal = input();
    terminal.start_began();
    terminal.asked_at_start();
    terminal.take("a\x1b[?25;2$yb\x1b[7;90Rc\n", 80, 25);
    terminal.start_ended();
    EXPECT_FALSE(terminal.answers_due());
    EXPECT_EQ(terminal.visibility_answer(), 2);
    EXPECT_EQ(terminal.take_cursor_answer(), (CellPosition{80, 7}));  // clamped to the width
    std::string keys;
    while (const auto key = terminal.take_key()) keys += static_cast<char>(key->byte);
    EXPECT_EQ(keys, "abc\r");  // typed before the start: the line feed is Enter
}

TEST(TerminalInput, TheLineFeedOfAPastedCrLfIsPartOfTheEnter) {
    TerminalInput terminal = input();
    // Read together, or one byte a read while more wait (as a reply is read): CR LF is one
    // Enter. A line feed typed on its own (Ctrl+Enter), also first or right after an Enter, is
    // a key.
    terminal.take("\n", 80, 25);
    terminal.take("AB\r\nC", 80, 25);
    for (const char c : std::string_view("\r\nD")) {
        terminal.take(std::string_view(&c, 1), 80, 25, c != 'D');
    }
    terminal.take("\r", 80, 25);
    terminal.take("\n", 80, 25);
    terminal.take("\n\r", 80, 25, false);
    terminal.take("E\r", 80, 25, false);  // a CR ending what was read, nothing behind it
    terminal.take("\n", 80, 25, false);
    std::string keys;
    while (const auto key = terminal.take_key()) keys += static_cast<char>(key->byte);
    EXPECT_EQ(keys, "\nAB\rC\rD\r\n\n\rE\r\n");
}

TEST(TerminalInput, APositionAnswerSettlesTheModeQuestionAndEscWaitsShortThen) {
    TerminalInput terminal = input();
    terminal.asked_at_start();
    terminal.take("\x1b", 80, 25);
    EXPECT_EQ(terminal.pending_patience(), std::chrono::milliseconds{500});  // an answer may follow
    terminal.take("[3;1R\x1b", 80, 25);  // tmux, GNU screen, the Linux console: no mode answer
    EXPECT_FALSE(terminal.answers_due());
    EXPECT_EQ(terminal.pending_patience(), std::chrono::milliseconds{50});
    terminal.take("\x1b]11;rgb:1", 80, 25);  // an unended string holds on longer
    EXPECT_EQ(terminal.pending_patience(), std::chrono::milliseconds{1000});
}

TEST(TerminalInput, TheQuitKeyAtTheStartIsARequestToEndAndLaterTheBreak) {
    TerminalInput terminal = input();
    terminal.start_began();
    terminal.take("\x1c", 80, 25);
    clear_break_request();  // what the program's start does: a request to end stays
    EXPECT_TRUE(break_requested());
    clear_every_request();
    terminal.start_ended();
    terminal.take("\x1c", 80, 25);
    clear_break_request();
    EXPECT_FALSE(break_requested());
    terminal.take("\x1a", 80, 25);
    EXPECT_TRUE(terminal.suspend_due());
}

}  // namespace
}  // namespace topic_export::platform
