// The screen as the terminal is resized, at a question and during an export.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"
#include "testing/posix/shell.hpp"

namespace topic_export::testing {
namespace {

// The rows of a finished run are the dialogue and whole progress lines in entry order, ended by
// "File Closed": a row written for the wrong size would overwrite or mix with another.
void expect_whole_rows(const TerminalEmulator& terminal, int height, int entries) {
    const std::regex progress(R"(File {10}N(\d{5})\.ZIP {5}exported)");
    int previous = -1;  // the entry of the row above; -1 when it was no progress line
    int last_filled = 0;
    for (int row = 1; row <= height; ++row) {
        const std::string text = terminal.row_text(row);
        if (text.empty() || text.starts_with("earlier")) continue;
        last_filled = row;
        std::smatch entry;
        if (std::regex_match(text, entry, progress)) {
            const int number = std::stoi(entry[1]);
            if (previous >= 0) {
                EXPECT_EQ(number, previous + 1) << "row " << row;
            }
            previous = number;
            continue;
        }
        previous = -1;
        EXPECT_TRUE(text == "Path to MORQ Directory? C:\\MORQ" ||
                    text == std::string(second_question) + " F" || text == "File Closed" ||
                    text == "LONG     opened for input" || text.starts_with("Number of records is"))
            << "row " << row << ": " << text;
    }
    EXPECT_EQ(terminal.row_text(last_filled), "File Closed");
    EXPECT_NE(terminal.row_text(last_filled - 1).find(std::to_string(10'000 + entries - 1)),
              std::string::npos);
}

TEST(Resizes, TheScreenFollowsAResizeAtTheQuestionAndDuringTheExport) {
    for (const int entries : {20, 20'000}) {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics({{"LONG", 'F'}});
        std::vector<TestEntry> rows;
        for (int entry = 0; entry < entries; ++entry) {
            rows.push_back({"N" + std::to_string(10'000 + entry) + ".ZIP", "many"});
        }
        installation.write_data("LONG", rows);
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        for (int row = 1; row < 25; ++row) options.earlier_output += "earlier\r\n";
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        const bool at_the_question = entries == 20;
        if (at_the_question) {
            terminal.resize(80, 40);
            terminal.pump_for(100ms);
        }
        ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
        if (!at_the_question) {
            ASSERT_TRUE(terminal.wait_for_screen_text("exported"));
            // Not read, the terminal holds the program up in the middle of the export.
            ASSERT_TRUE(terminal.wait_until_output_stalls(terminal.pid()));
            terminal.resize(80, 40);
        }
        ASSERT_EQ(terminal.wait_for_exit(60s), 0);
        if (at_the_question) {
            const std::string screen = terminal.screen_text();
            EXPECT_NE(
                screen.find("Path to MORQ Directory? C:\\MORQ\n\n" + std::string(second_question) +
                            " F\nLONG     opened for input\nNumber of records is  20\n"
                            "File          N10000.ZIP     exported\n"),
                std::string::npos)
                << screen;
            // All 40 rows are used: the last line ends on the bottom row and scrolls.
            EXPECT_EQ(terminal.row_text(39), "File Closed") << screen;
            EXPECT_EQ(terminal.cursor_row(), 40);
        }
        expect_whole_rows(terminal, 40, entries);
        EXPECT_EQ(installation.listing("LONG").size(), 82u * static_cast<std::size_t>(entries));
    }
}

// A screen made narrower while the export waits for a terminal that does not read: from then on
// a progress line that no longer fits its row puts " exported" on the next (a print zone would
// end past the 40th column).
TEST(Resizes, ANarrowerScreenDuringAStalledExportSplitsTheLinesThatNoLongerFit) {
    TestInstallation installation;
    write_long_topic(installation);
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
    ASSERT_TRUE(terminal.wait_for_screen_text("exported"));
    ASSERT_TRUE(terminal.wait_until_output_stalls(terminal.pid()));
    terminal.resize(40, 25);
    ASSERT_EQ(terminal.wait_for_exit(60s), 0);
    const std::string screen = terminal.screen_text();
    EXPECT_NE(screen.find("File          NAME.ZIP\n exported\nFile Closed"), std::string::npos)
        << screen;
    EXPECT_EQ(installation.listing("LONG").size(), 82u * 20'000);
}

// A terminal that never answers where its cursor is, resized while a reply is typed: the next
// key goes after the reply, where the program left the cursor (column 32 after "C:\MORQ").
TEST(Resizes, ATerminalThatNeverAnswersKeepsTheReplyWhereItIs) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.answering = TerminalEmulator::Answering::none;
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_text(25, first_question));
    terminal.type("C:\\MOR");
    ASSERT_TRUE(terminal.wait_for_text(25, "? C:\\MOR"));
    terminal.resize(80, 30);
    terminal.pump_for(100ms);
    terminal.type("Q");
    ASSERT_TRUE(terminal.pump_until([&] { return terminal.cursor_column() == 32; }))
        << terminal.cursor_column() << "\n"
        << terminal.screen_text();
    EXPECT_EQ(terminal.row_text(terminal.cursor_row()), "Path to MORQ Directory? C:\\MORQ");
    terminal.type("\rF\r");
    ASSERT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

// A screen made wider at the question, or while the job is stopped there: the next key uses
// the new width (a reply of 70 characters fits on the question's row of 100 columns, where 80
// would wrap it), after fg for the stopped job.
TEST(Resizes, AWiderScreenTakesTheReplyOnItsRow) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "while stopped" : "at the question");
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(stopped ? interactive_shell(installation)
                                          : options_for(TOPIC_EXPORT_BINARY, installation));
        if (stopped) {
            ASSERT_TRUE(stopped_at_the_first_question(terminal, TOPIC_EXPORT_BINARY));
            terminal.resize(100, 25);
            terminal.type("fg\r");
        } else {
            ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        }
        ASSERT_TRUE(terminal.pump_until([&] { return terminal.reading_keys_raw(); }));
        if (stopped) {
            ASSERT_TRUE(terminal.wait_for_text(terminal.cursor_row(), first_question));
        } else {
            terminal.resize(100, 25);
            terminal.pump_for(100ms);
        }
        const std::string reply(70, 'X');
        terminal.type(reply);
        EXPECT_TRUE(terminal.pump_until([&] {
            return terminal.row_text(terminal.cursor_row()) == "Path to MORQ Directory? " + reply;
        })) << terminal.screen_text();
        EXPECT_EQ(terminal.cursor_column(), 95);
        terminal.type(quit_key);
        if (stopped) {
            EXPECT_TRUE(wait_for_prompts(terminal, 3));
        } else {
            EXPECT_EQ(terminal.wait_for_exit(), 0);
        }
    }
}

// A resize while the start waits for the terminal's answer, the answer then given (row 5) and
// the next question of where the cursor stands never answered: the dialogue stays on row 5.
TEST(Resizes, AResizeDuringTheStartKeepsTheAnsweredRow) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.earlier_output = "1\r\n2\r\n3\r\n4\r\n";
    options.answering = TerminalEmulator::Answering::start_only;
    options.answer_delay = 200ms;
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.pump_until(
        [&] { return terminal.output().find("\x1b[6n") != std::string::npos; }));
    terminal.resize(80, 30);
    ASSERT_TRUE(terminal.wait_for_text(5, first_question)) << terminal.screen_text();
    terminal.type("C:\\MORQ\r");
    ASSERT_TRUE(terminal.wait_for_text(7, second_question)) << terminal.screen_text();
    terminal.type("F\r");
    ASSERT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.row_text(5), "Path to MORQ Directory? C:\\MORQ");
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

}  // namespace
}  // namespace topic_export::testing
