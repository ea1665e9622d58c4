// How the built program ends, in a real terminal emulator and without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"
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
        EXPECT_EQ(terminal.cursor_row(), 5);
        EXPECT_EQ(terminal.cursor_column(), 25);
        EXPECT_TRUE(terminal.cursor_visible());
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
        EXPECT_EQ(terminal.cell(1, 5).foreground, 7);
    }
}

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
        options.answering = TerminalEmulator::Answering::none;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.pump_until([&] {
            return terminal.output().find("\x1b[6n") != std::string::npos;
        })) << answer;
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
    const pid_t child = fork();
    if (child == 0) {
        setsid();  // no controlling terminal
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(errors[1], STDERR_FILENO);
        close(STDOUT_FILENO);  // nowhere to show the screen
        execl(TOPIC_EXPORT_BINARY, TOPIC_EXPORT_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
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

}  // namespace
}  // namespace topic_export::testing
