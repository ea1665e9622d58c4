// How the built program ends, in a real terminal emulator and without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"
#include "testing/posix/shell.hpp"
#include "testing/posix/unattended_run.hpp"
#include "testing/reports.hpp"

namespace topic_export::testing {
namespace {

TEST(Ending, AMissingInstallationDirectoryIsReportedAt363) {
    for (const char* binary : {TOPIC_EXPORT_BINARY, TOPIC_EXPORT_386_BINARY}) {
        TestInstallation installation;
        TerminalEmulator terminal(options_for(binary, installation));
        ASSERT_EQ(answer_both(terminal, "C:\\NOWHERE", "F"), 0) << binary;
        EXPECT_EQ(terminal.row_text(4), "") << binary;
        EXPECT_EQ(terminal.row_text(5), "Error 76 at pgm-ctr: 363") << binary;
        // The line is ended for whatever comes next.
        EXPECT_EQ(terminal.cursor_row(), 6);
        EXPECT_EQ(terminal.cursor_column(), 1);
        EXPECT_TRUE(terminal.cursor_visible());
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
        EXPECT_EQ(terminal.cell(1, 5).foreground, 7);
    }
}

// From a shell, the prompt after the program starts a line of its own, wherever the program
// left the cursor: after the failure report, and after a break at a half-typed reply.
TEST(Ending, TheShellsPromptStartsALineOfItsOwn) {
    struct Case {
        std::string typed;
        std::string_view last_line;
        bool quit;  // the quit key once what was typed shows
    };
    // A reply of 57 characters fills the question's row and leaves one on the next.
    const std::string wrapped = std::string(56, 'A') + "B";
    for (const Case& test :
         {Case{"C:\\NOPE\rF\r", "Error 76 at pgm-ctr: 363", false},
          Case{"C:\\MO", "Path to MORQ Directory? C:\\MO", true}, Case{wrapped, "B", true}}) {
        SCOPED_TRACE(test.last_line);
        TestInstallation installation;
        TerminalEmulator terminal(interactive_shell(installation));
        ASSERT_TRUE(wait_for_prompts(terminal, 1));
        terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r");
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        terminal.type(test.typed);
        if (test.quit) {
            ASSERT_TRUE(terminal.wait_for_screen_text(test.last_line));
            terminal.type(quit_key);
        }
        ASSERT_TRUE(wait_for_prompts(terminal, 2)) << terminal.screen_text();
        const int row = terminal.cursor_row();
        EXPECT_EQ(terminal.row_text(row), shell_prompt.substr(0, shell_prompt.size() - 1));
        EXPECT_EQ(terminal.cursor_column(), static_cast<int>(shell_prompt.size()) + 1);
        EXPECT_EQ(terminal.row_text(row - 1), test.last_line) << terminal.screen_text();
    }
}

// An empty topic list leaves nothing to export, so after the two replies the run goes straight to
// its end, with the cursor on a blank row 4.
TEST(Ending, TheNormalEndShowsNothingAndGivesTheTerminalBack) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({});
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
    EXPECT_EQ(terminal.row_text(4), "");
    EXPECT_EQ(terminal.cursor_row(), 4);
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
}

TEST(Ending, SignalsFromOutsideEndTheProgramAsTheBreakKeyDoes) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        TerminalEmulator::Options options;
        options.program = TOPIC_EXPORT_BINARY;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        terminal.type("abc");
        // The echo must be on the screen before the signal goes out, or the row compared at the
        // end could lack part of the reply.
        ASSERT_TRUE(terminal.wait_for_text(1, "abc"));
        terminal.send_signal(signal);
        EXPECT_EQ(terminal.wait_for_exit(), 0) << signal;
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now())) << signal;
        EXPECT_TRUE(terminal.cursor_visible()) << signal;
        EXPECT_EQ(terminal.row_text(1), "Path to MORQ Directory? abc") << signal;
    }
}

TEST(Ending, ACursorHiddenBeforeTheStartStaysHidden) {
    TerminalEmulator::Options options;
    options.program = TOPIC_EXPORT_BINARY;
    // This sequence hides the cursor, so the state to give back differs from the usual visible
    // one.
    options.earlier_output = "\x1b[?25l";
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    // Visible while a reply is typed.
    EXPECT_TRUE(terminal.pump_until([&] { return terminal.cursor_visible(); }, 1s));
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_FALSE(terminal.cursor_visible());
}

// The terminal's answer to whether the cursor is visible: 1 and 3 set (visible; 3 for good),
// 2 and 4 reset (hidden; 4 for good), 0 a terminal that does not know. The cursor is left as
// the answer said it was.
TEST(Ending, TheCursorIsGivenBackAsTheModeAnswerSaidItWas) {
    for (const auto& [answer, visible] : std::vector<std::pair<int, bool>>{
             {0, true}, {1, true}, {2, false}, {3, true}, {4, false}}) {
        TerminalEmulator::Options options;
        options.program = TOPIC_EXPORT_BINARY;
        // The emulator stays silent so that the test can send each mode answer itself.
        options.answering = TerminalEmulator::Answering::none;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.pump_until([&] {
            return terminal.output().find("\x1b[6n") != std::string::npos;
        })) << answer;
        // The mode report comes first, then a cursor position report for row 1, column 1. With
        // answer 2 the program reads ESC[?25;2$y and must leave the cursor hidden.
        terminal.type("\x1b[?25;" + std::to_string(answer) + "$y\x1b[1;1R");
        ASSERT_TRUE(terminal.wait_for_text(1, first_question)) << answer;
        terminal.type(quit_key);
        EXPECT_EQ(terminal.wait_for_exit(), 0) << answer;
        EXPECT_EQ(terminal.cursor_visible(), visible) << answer;
    }
}

// A cursor the terminal reported hidden stays hidden while the program is stopped and after a
// fault ends it, as after every other ending.
TEST(Ending, ACursorReportedHiddenStaysHiddenAtASuspendAndAFault) {
    for (const bool suspend : {true, false}) {
        SCOPED_TRACE(suspend ? "suspend" : "fault");
        TerminalEmulator::Options options;
        options.program = "/bin/sh";
        // A job of its own, which the script brings forward again once it was stopped.
        options.arguments = {"-c", "set -m; \"$0\"; echo after; read -r go; fg; exit 0",
                             TOPIC_EXPORT_BINARY};
        options.answering = TerminalEmulator::Answering::none;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.pump_until(
            [&] { return terminal.output().find("\x1b[6n") != std::string::npos; }));
        terminal.type("\x1b[?25;2$y\x1b[1;1R");
        ASSERT_TRUE(terminal.wait_for_text(1, first_question));
        ASSERT_TRUE(terminal.pump_until([&] { return terminal.cursor_visible(); }));
        if (suspend) {
            terminal.type("\x1a");
        } else {
            const auto program = child_of(terminal.pid());
            ASSERT_TRUE(program);
            kill(*program, SIGSEGV);
        }
        ASSERT_TRUE(terminal.wait_for_screen_text("after"));
        EXPECT_FALSE(terminal.cursor_visible());
        terminal.type("go\n");
        if (suspend) {
            // Brought forward again, it shows the cursor for the reply and hides it at the end.
            ASSERT_TRUE(terminal.pump_until([&] { return terminal.cursor_visible(); }));
            terminal.type(quit_key);
        }
        EXPECT_EQ(terminal.wait_for_exit(), 0);
        EXPECT_FALSE(terminal.cursor_visible());
    }
}

TEST(Ending, WithoutATerminalOrAStandardOutputTheProgramReports244OnStandardError) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    // No controlling terminal, and nowhere to show the screen.
    const pid_t child = start_child(ChildStart{.program = TOPIC_EXPORT_BINARY,
                                               .standard = {null, -1, errors[1]},
                                               .close_standard_output = true});
    close(null);
    close(errors[1]);
    std::string said;
    char chunk[256];
    for (ssize_t got; (got = read(errors[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, static_cast<std::size_t>(got));
    close(errors[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 244);  // a script sees that nothing ran
    EXPECT_EQ(said, "Error 244\n");
}

TEST(Ending, ARequestToEndEndsAtOnceWhateverTheProgramWaitsFor) {
    for (const bool at_start : {true, false}) {
        TestInstallation installation;
        write_long_topic(installation);
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        options.answering =
            at_start ? TerminalEmulator::Answering::none
                     : TerminalEmulator::Answering::every_question;  // the start-up waits for an
                                                                     // answer that never comes
        TerminalEmulator terminal(options);
        if (at_start) {
            terminal.pump_for(100ms);
        } else {
            ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
            ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
            ASSERT_TRUE(terminal.wait_until_output_stalls(terminal.pid()));
        }
        terminal.send_signal(SIGTERM);
        EXPECT_EQ(terminal.wait_for_exit_unread(1s), 0) << at_start;
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now())) << at_start;
    }
}

TEST(Ending, SignalsThatEndAProcessGiveTheTerminalBack) {
    for (const int signal : {SIGUSR1, SIGPIPE, SIGALRM, SIGSEGV}) {
        TestInstallation installation;
        write_long_topic(installation);
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
        ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
        terminal.send_signal(signal);
        const auto status = terminal.wait_for_exit();
        if (signal == SIGSEGV) {
            EXPECT_EQ(status, 128 + SIGSEGV);  // the fault's own end, core dump and all
        } else {
            EXPECT_EQ(status, 0) << signal;
            EXPECT_EQ(terminal.screen_text().find("Error"), std::string::npos) << signal;
            EXPECT_EQ(installation.listing("LONG").size() % 82, 0u) << signal;
        }
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now())) << signal;
    }
}

// Asked to, the program runs unattended where a terminal exists: replies from standard input,
// the transcript on standard output, the failure number as the status, nothing on the terminal.
TEST(Ending, AnUnattendedRunAskedForLeavesTheTerminalAlone) {
    TestInstallation installation;
    std::ofstream(installation.start() / "replies.txt") << "C:\\MISSING\nF\n";
    TerminalEmulator::Options options = options_for("/bin/sh", installation);
    options.arguments = {"-c", "\"$0\" --unattended <replies.txt >log.txt; echo \"status $?\"",
                         TOPIC_EXPORT_BINARY};
    TerminalEmulator terminal(options);
    ASSERT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.output(), "status 76\r\n");
    std::ifstream log(installation.start() / "log.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}),
              std::string("Path to MORQ Directory? C:\\MISSING\n"
                          "\n"
                          "Select Database Topic letter (i.e. F for Files)? F\n"
                          "\n") +
                  report_at(76, Step::open_paths_file) + "\n");
}

}  // namespace
}  // namespace topic_export::testing
