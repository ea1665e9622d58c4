// The keys as a real terminal sends them: late answers, pastes, Esc, slow typing.
#include <gtest/gtest.h>

#include <string>

#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"
#include "testing/posix/shell.hpp"

namespace topic_export::testing {
namespace {

TEST(Input, AnswersThatComeAfterTheBoundAreNeverKeys) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.answering = TerminalEmulator::Answering::none;
    TerminalEmulator terminal(options);
    terminal.pump_for(800ms);  // a slow link: both answers come late
    terminal.type("\x1b[?25;1$y\x1b[1;1R");
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
    EXPECT_NE(terminal.screen_text().find("Path to MORQ Directory? C:\\MORQ\n"), std::string::npos)
        << terminal.screen_text();
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

// On a slow link the answers come a second or more late, each split (ESC, then the rest 200 ms
// later), while the reply is typed: neither part is a key, and the reply stays as typed.
TEST(Input, ALateAnswerSplitOnASlowLinkIsNoKey) {
    for (const auto delay : {1200ms, 3000ms}) {
        SCOPED_TRACE(delay.count());
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        options.answer_delay = delay;
        options.answer_split = 200ms;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question, 10s));
        terminal.type("C:\\MO");
        // Both answers arrive, in their two parts, while the reply waits for its next key.
        terminal.pump_for(delay + 600ms);
        terminal.type("RQ\r");
        ASSERT_TRUE(terminal.wait_for_screen_text(second_question)) << terminal.screen_text();
        terminal.type("F\r");
        ASSERT_EQ(terminal.wait_for_exit(), 0);
        EXPECT_NE(terminal.screen_text().find("Path to MORQ Directory? C:\\MORQ\n"),
                  std::string::npos)
            << terminal.screen_text();
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
    }
}

// What the terminal sends besides keys (answers split across reads, a paste, mouse, focus and
// colour reports) never changes the reply: it is exactly what was typed or pasted.
TEST(Input, OnlyTypedAndPastedBytesMakeTheReply) {
    struct Piece {
        std::string bytes;
        std::chrono::milliseconds pause_after;
    };
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
    };
    const std::vector<Case> cases{
        {"a late answer split while typing",
         {{"C:\\MO", 0ms}, {"\x1b[5;", 120ms}, {"1R", 0ms}, {"RQ\r", 0ms}}},
        {"the answer's ESC alone first", {{"C:\\MO", 0ms}, {"\x1b", 120ms}, {"[5;1RRQ\r", 0ms}}},
        {"a bracketed paste", {{"\x1b[200~C:\\MORQ\x1b[201~\r", 0ms}}},
        {"mouse and focus reports",
         {{"C:\\\x1b[M #!M", 0ms}, {"O\x1b[I", 0ms}, {"\x1b[<0;5;7MRQ\x1b[O\r", 0ms}}},
        {"a colour answer", {{"C:\\MO\x1b]11;rgb:1a1a/1a1a/1a1a\x07", 0ms}, {"RQ\r", 0ms}}},
        {"a colour answer split for a while",
         {{"C:\\MO\x1b]11;rgb:1a1a", 300ms}, {"/1a1a/1a1a\x07RQ\r", 0ms}}},
        // The mode answered, the position still due: its ESC may still be an answer's.
        {"the position answer's ESC alone after the mode answer",
         {{"\x1b[?25;1$y", 0ms}, {"C:\\MO", 0ms}, {"\x1b", 120ms}, {"[5;1RRQ\r", 0ms}}},
    };
    for (const auto& test : cases) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        options.answering =
            TerminalEmulator::Answering::none;  // the answers come as the case sends them
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question)) << test.what;
        for (const auto& piece : test.pieces) {
            terminal.type(piece.bytes);
            terminal.pump_for(piece.pause_after);
        }
        ASSERT_TRUE(terminal.wait_for_screen_text(second_question)) << test.what;
        terminal.type("F\r");
        EXPECT_EQ(terminal.wait_for_exit(), 0) << test.what;
        EXPECT_NE(terminal.screen_text().find("Path to MORQ Directory? C:\\MORQ\n"),
                  std::string::npos)
            << test.what << "\n"
            << terminal.screen_text();
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing()) << test.what;
    }
}

// Where the shell's settings keep CR as it is (-icrnl), a reply typed ahead with its Enter alone:
// a line feed typed later is a key of its own (Ctrl+Enter, the PC's line feed), never the rest
// of that Enter. The terminal never answers where its cursor is: nothing else comes between.
TEST(Input, ALineFeedTypedAfterAReplyTypedAheadIsAKeyOfItsOwn) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator::Options options = interactive_shell(installation);
    options.answering = TerminalEmulator::Answering::none;
    TerminalEmulator terminal(options);
    ASSERT_TRUE(wait_for_prompts(terminal, 1));
    terminal.type("stty -icrnl\r");
    ASSERT_TRUE(wait_for_prompts(terminal, 2));
    terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\rC:\\MORQ\r");
    ASSERT_TRUE(terminal.wait_for_screen_text(second_question)) << terminal.screen_text();
    ASSERT_TRUE(terminal.pump_until([&] { return terminal.reading_keys_raw(); }));
    terminal.type("\n");
    EXPECT_TRUE(terminal.wait_for_screen_text(std::string(second_question) + " \u25d9"))
        << terminal.screen_text();
    terminal.type("F\r");
    ASSERT_TRUE(terminal.wait_for_screen_text("File Closed")) << terminal.screen_text();
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

// Between two keys of a reply the terminal stays as the reply needs it: a quit key typed at any
// moment reaches the program, never the kernel's signal keys (which would reach the calling
// script too), and a stop at any moment finds the settings a continue must bring back.
// Where the shell's settings keep CR as it is (-icrnl), replies pasted with CR LF: the line feed
// is part of each Enter, never a key of the next reply; and one reply pasted so does not count as
// both: the terminal is still asked where the cursor stands, and the dialogue drawn there.
TEST(Input, RepliesPastedWithCrLfAreTheRepliesPasted) {
    // Both replies, or one, pasted with the command line; or both at the first question, where
    // the terminal is read a key at a time; or each typed at its question (a terminal whose
    // Enter sends CR LF).
    for (const int paste : {0, 1, 2, 3}) {
        const bool both = paste != 1;
        SCOPED_TRACE(paste);
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(interactive_shell(installation));
        ASSERT_TRUE(wait_for_prompts(terminal, 1));
        terminal.type("stty -icrnl\r");
        ASSERT_TRUE(wait_for_prompts(terminal, 2));
        if (paste == 2) {
            terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r");
            ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
            terminal.type("C:\\MORQ\r\nF\r\n");
        } else if (paste == 3) {
            terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r");
            ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
            terminal.type("C:\\MORQ\r\n");
            ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
            terminal.type("F\r\n");
        } else {
            terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\rC:\\MORQ\r\n" + (both ? "F\r\n" : ""));
        }
        ASSERT_TRUE(terminal.wait_for_screen_text(second_question)) << terminal.screen_text();
        if (!both) {
            // The dialogue starts on the row after the command line, where the cursor stood.
            const std::string screen = terminal.screen_text();
            EXPECT_NE(
                screen.find(quoted(TOPIC_EXPORT_BINARY) + "\nPath to MORQ Directory? C:\\MORQ\n"),
                std::string::npos)
                << screen;
            EXPECT_NE(terminal.output().find("\x1b[6n"), std::string::npos);
            terminal.type("F\r");
        }
        ASSERT_TRUE(terminal.wait_for_screen_text("File Closed")) << terminal.screen_text();
        EXPECT_NE(terminal.screen_text().find(std::string(second_question) + " F\n"),
                  std::string::npos)
            << terminal.screen_text();
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
        // The last reply's line feed was the program's: the shell prompts once after it, before
        // the next command line is echoed.
        ASSERT_TRUE(wait_for_prompts(terminal, 3));
        terminal.type("echo MARK\r");
        ASSERT_TRUE(terminal.wait_for_screen_text("\nMARK\n"));
        const std::string output = terminal.output();
        EXPECT_EQ(count_of(output.substr(0, output.find("echo MARK")), shell_prompt), 3u)
            << terminal.screen_text();
    }
}

TEST(Input, BetweenTheKeysOfAReplyTheSettingsStayThoseOfReading) {
    TerminalEmulator::Options options;
    options.program = TOPIC_EXPORT_BINARY;
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    int not_reading = 0;
    for (int key = 0; key < 120; ++key) {
        terminal.type(key % 2 == 0 ? "z" : "\x7f");
        const std::string echoed = std::string(first_question) + (key % 2 == 0 ? " z" : "");
        ASSERT_TRUE(terminal.pump_until([&] { return terminal.row_text(1) == echoed; }));
        if (!terminal.reading_keys_raw()) ++not_reading;
    }
    EXPECT_EQ(not_reading, 0);
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

TEST(Input, EscThenTheQuitKeyIsTheBreakWhateverTheDelay) {
    for (const auto delay : {0ms, 30ms, 80ms}) {
        TerminalEmulator::Options options;
        options.program = TOPIC_EXPORT_BINARY;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        terminal.type("abc\x1b");
        terminal.pump_for(delay);
        terminal.type(quit_key);
        EXPECT_EQ(terminal.wait_for_exit(1s), 0) << delay.count();
    }
}

// On a terminal that never answers, an ESC waits for an answer's rest (500 ms) only in the
// first seconds; after them it is the Esc key within 50 ms, so a reply typed 300 ms after it is
// the reply, not the rest of a sequence.
TEST(Input, OnATerminalThatNeverAnswersEscIsSoonTheEscKey) {
    TerminalEmulator::Options options;
    options.program = TOPIC_EXPORT_BINARY;
    options.answering = TerminalEmulator::Answering::none;
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    terminal.pump_for(5500ms);  // past the seconds in which a late answer may still come
    terminal.type("AB");
    ASSERT_TRUE(terminal.wait_for_screen_text("? AB"));
    terminal.type("\x1b");
    terminal.pump_for(300ms);
    terminal.type("C:\\MORQ");
    EXPECT_TRUE(terminal.pump_until([&] {
        return terminal.row_text(25) == "Path to MORQ Directory? C:\\MORQ";
    })) << terminal.row_text(25);
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
}

TEST(Input, KeysTypedSlowlyAreTheKeysTyped) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"UMLAUT", '\x8E'}});  // Ä
    installation.write_data("UMLAUT", three_entries());
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    // Esc erases the reply, and what follows a moment later is the new reply.
    terminal.type("C:\\WRONG\x1b");
    terminal.pump_for(150ms);
    terminal.type("C:\\MORQ\r");
    ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
    // A character whose bytes come 200 ms apart (a slow link) is one character.
    terminal.type("\xC3");
    terminal.pump_for(200ms);
    terminal.type("\xA4\r");
    ASSERT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.row_text(1), "Path to MORQ Directory? C:\\MORQ");
    EXPECT_EQ(terminal.row_text(3), std::string(second_question) + " ä");
    EXPECT_EQ(installation.listing("UMLAUT"), three_entry_listing());
}

}  // namespace
}  // namespace topic_export::testing
