// The built program among the shells, scripts and jobs that sysops run it from: the break key
// ends the program and nothing else, the suspend key stops the whole job, a stopped job can be
// killed, an ignored hangup is honoured, and a terminal that stopped reading still gets its
// cursor and colours back.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"
#include "testing/posix/shell.hpp"

namespace topic_export::testing {
namespace {

// `sh -c SCRIPT` with the program as $0.
TerminalEmulator::Options script_running_the_program(const TestInstallation& installation,
                                                     const std::string& script) {
    TerminalEmulator::Options options = options_for("/bin/sh", installation);
    options.arguments = {"-c", script, TOPIC_EXPORT_BINARY};
    return options;
}

// The restoring bytes came after every byte that hid the cursor or set a colour.
bool cursor_and_colours_given_back(const TerminalEmulator& terminal) {
    const std::string& output = terminal.output();
    const auto last_reset = output.rfind("\x1b[0m");
    const auto last_colour = output.rfind("\x1b[0;");
    return terminal.cursor_visible() && last_reset != std::string::npos &&
           (last_colour == std::string::npos || last_colour < last_reset);
}

TEST(Jobs, TheBreakKeyEndsTheProgramAndTheWrapperScriptGoesOn) {
    for (const std::string shell : {"/bin/dash", "/bin/bash"}) {
        for (const bool during_export : {false, true}) {
            TestInstallation installation;
            write_long_topic(installation);
            TerminalEmulator::Options options = options_for(shell, installation);
            options.arguments = {"-c", "\"$0\"; echo \"after $?\"", TOPIC_EXPORT_BINARY};
            TerminalEmulator terminal(options);
            ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
            if (during_export) {
                ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
                ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
            }
            terminal.type(quit_key);
            EXPECT_TRUE(terminal.wait_for_screen_text("after 0")) << shell << during_export;
            EXPECT_EQ(terminal.wait_for_exit(), 0) << shell << during_export;
            if (during_export) {
                EXPECT_LT(installation.listing("LONG").size(), 82u * 20'000) << shell;
                EXPECT_EQ(installation.listing("LONG").size() % 82, 0u) << shell;
            }
        }
    }
}

// A job stopped by the suspend key at the question, or started in the background, and what the
// shell does meanwhile: after fg the question stands (again), takes the replies, and the export
// runs to its end. The suspend key stops the whole job (a pipeline, the script around the
// program) and the shell prompts; in the background the program waits to be brought forward,
// asks nothing and draws nothing (from a wrapper script it stops the whole job, as a read from
// the background would).
TEST(Jobs, AJobBroughtForwardTakesTheReplies) {
    struct Job {
        const char* what;
        std::string command_line;
        bool started_behind;    // with `&`; otherwise the suspend key stops it at the question
        std::string before_fg;  // typed at the shell's prompt before fg
        std::function<void(const TerminalEmulator&)> seen_before_fg;
        std::string at_the_end;
    };
    const std::string program = quoted(TOPIC_EXPORT_BINARY);
    const std::vector<Job> jobs{
        {"a pipeline", program + " | cat", false, "", nullptr, "File Closed"},
        {"a wrapper script", "sh -c '\"$0\"; echo \"after $?\"' " + program, false, "", nullptr,
         "File Closed"},
        {"sent to the background", program, false, "bg", nullptr, "File Closed"},
        {"started in the background", program + " &", true, "echo hello",
         [](const TerminalEmulator& terminal) {
             const std::string screen = terminal.screen_text();
             EXPECT_NE(screen.find("\nhello\n"), std::string::npos) << screen;
             EXPECT_EQ(screen.find(first_question), std::string::npos) << screen;
             EXPECT_EQ(terminal.output().find("\x1b[6n"), std::string::npos);
         },
         "File Closed"},
        {"started in the background from a wrapper script",
         "sh -c '\"$0\"; echo done' " + program + " &", true, "jobs",
         [](const TerminalEmulator& terminal) {
             const std::string listed = terminal.screen_text();
             EXPECT_NE(listed.find("Stopped"), std::string::npos) << listed;
             EXPECT_EQ(listed.find("Running"), std::string::npos) << listed;
             EXPECT_EQ(listed.find(first_question), std::string::npos) << listed;
         },
         "File Closed\ndone\n"},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.what);
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(interactive_shell(installation));
        ASSERT_TRUE(wait_for_prompts(terminal, 1));
        terminal.type(job.command_line + "\r");
        if (job.started_behind) {
            ASSERT_TRUE(wait_for_prompts(terminal, 2));
            terminal.pump_for(700ms);  // longer than any wait for an answer
        } else {
            ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
            terminal.type(suspend_key);
            ASSERT_TRUE(wait_for_prompts(terminal, 2)) << terminal.screen_text();
            EXPECT_TRUE(terminal.wait_for_screen_text("Stopped"));
        }
        std::size_t prompts = 2;
        if (!job.before_fg.empty()) {
            terminal.type(job.before_fg + "\r");
            ASSERT_TRUE(wait_for_prompts(terminal, ++prompts)) << terminal.screen_text();
            if (job.seen_before_fg) job.seen_before_fg(terminal);
        }
        terminal.type("fg\r");
        ASSERT_TRUE(terminal.pump_until([&] {
            const std::string screen = terminal.screen_text();
            const auto fg = screen.rfind(std::string(shell_prompt) + "fg\n");
            return fg != std::string::npos && screen.find(first_question, fg) != std::string::npos;
        })) << terminal.screen_text();
        ASSERT_TRUE(terminal.pump_until([&] { return terminal.reading_keys_raw(); }));
        terminal.type("C:\\MORQ\r");
        ASSERT_TRUE(terminal.wait_for_screen_text(second_question)) << terminal.screen_text();
        terminal.type("F\r");
        EXPECT_TRUE(terminal.wait_for_screen_text(job.at_the_end)) << terminal.screen_text();
        EXPECT_TRUE(wait_for_prompts(terminal, prompts + 1));
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
    }
}

// The suspend key twice during an export, fg between: each time the terminal is given back
// (the cursor shown at the shell's prompt) before the job stops, and the export goes on to its
// end after the last fg.
TEST(Jobs, EverySuspendDuringAnExportGivesTheTerminalBack) {
    TestInstallation installation;
    write_long_topic(installation);
    TerminalEmulator terminal(interactive_shell(installation));
    ASSERT_TRUE(wait_for_prompts(terminal, 1));
    terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r");
    ASSERT_TRUE(export_under_way(terminal));
    for (std::size_t stop = 1; stop <= 2; ++stop) {
        SCOPED_TRACE(stop);
        terminal.type(suspend_key);
        ASSERT_TRUE(wait_for_prompts(terminal, 1 + stop)) << terminal.screen_text();
        EXPECT_TRUE(terminal.cursor_visible());
        const std::size_t stopped_at = installation.written("LONG").size();
        EXPECT_LT(stopped_at, 82u * 20'000);
        terminal.type("fg\r");
        // Going on: the listing grows again and the cursor is hidden during the export.
        ASSERT_TRUE(terminal.pump_until(
            [&] { return installation.written("LONG").size() > stopped_at + 82 * 100; }));
        EXPECT_TRUE(terminal.pump_until([&] { return !terminal.cursor_visible(); }));
    }
    EXPECT_TRUE(terminal.wait_for_screen_text("File Closed", 60s));
    EXPECT_TRUE(wait_for_prompts(terminal, 4));
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(installation.listing("LONG").size(), 82u * 20'000);
}

// The suspend key stops the job with the suspend signal, as the terminal's own key would (a
// stop by SIGSTOP shows as "suspended (signal)" in zsh); bash in its POSIX mode names it.
TEST(Jobs, TheSuspendKeyStopsTheJobWithTheSuspendSignal) {
    for (const bool during_export : {false, true}) {
        SCOPED_TRACE(during_export ? "during the export" : "at the question");
        TestInstallation installation;
        write_long_topic(installation);
        TerminalEmulator terminal(interactive_shell(installation));
        ASSERT_TRUE(wait_for_prompts(terminal, 1));
        terminal.type("set -o posix\r");
        ASSERT_TRUE(wait_for_prompts(terminal, 2));
        terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r");
        if (during_export) {
            ASSERT_TRUE(export_under_way(terminal));
        } else {
            ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        }
        terminal.type(suspend_key);
        ASSERT_TRUE(wait_for_prompts(terminal, 3)) << terminal.screen_text();
        EXPECT_TRUE(terminal.wait_for_screen_text("Stopped(SIGTSTP)")) << terminal.screen_text();
        terminal.type("kill -9 %1\r");
        EXPECT_TRUE(wait_for_prompts(terminal, 4));
    }
}

// Inside a wrapper, where the program reads the keys itself during the export, one Ctrl+Z stops
// the job once: after fg the export goes on to its end, with no second "Stopped". Also when the
// key comes while output waits for the terminal (held with Ctrl+S, or a slow one).
TEST(Jobs, OneSuspendKeyInsideAWrapperStopsTheJobOnce) {
    for (const std::string term : {"dumb", "xterm"}) {
        for (const bool output_held : {false, true}) {
            SCOPED_TRACE(term + (output_held ? ", output held" : ""));
            TestInstallation installation;
            write_long_topic(installation);
            TerminalEmulator terminal(interactive_shell(installation, term));
            ASSERT_TRUE(wait_for_prompts(terminal, 1));
            terminal.type("sh -c '\"$0\"; echo \"after $?\"' " + quoted(TOPIC_EXPORT_BINARY) +
                          "\r");
            const auto script = export_under_way(terminal);
            ASSERT_TRUE(script);
            if (output_held) {
                const auto program = child_of(*script);
                ASSERT_TRUE(program);
                terminal.type("\x13");  // Ctrl+S
                ASSERT_TRUE(export_paused(terminal, installation, *program));
            }
            terminal.type(suspend_key);
            ASSERT_TRUE(wait_for_prompts(terminal, 2)) << terminal.screen_text();
            ASSERT_TRUE(terminal.wait_for_screen_text("Stopped"));
            terminal.type("fg\r");
            EXPECT_TRUE(terminal.wait_for_screen_text("after 0", 20s)) << terminal.screen_text();
            EXPECT_EQ(count_of(terminal.output(), "Stopped"), 1u) << terminal.screen_text();
            EXPECT_EQ(installation.listing("LONG").size(), 82u * 20'000);
        }
    }
}

// A suspend ignored on purpose before the start (`trap '' TSTP`) stays ignored: the suspend key
// at a question does nothing.
TEST(Jobs, AnIgnoredSuspendStaysIgnoredAtTheQuestion) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator terminal(script_running_the_program(
        installation, "set -m; trap '' TSTP; \"$0\"; echo \"status $?\""));
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    terminal.type("C:\\MO");
    ASSERT_TRUE(terminal.wait_for_screen_text("? C:\\MO"));
    terminal.type(suspend_key);
    terminal.type("RQ\r");
    ASSERT_TRUE(terminal.wait_for_screen_text(second_question)) << terminal.screen_text();
    terminal.type("F\r");
    EXPECT_TRUE(terminal.wait_for_screen_text("status 0")) << terminal.screen_text();
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

// Started in the background with SIGTTIN ignored nothing can bring the program forward: it ends
// at once, and neither asks the terminal anything (whose answer would land on the shell's
// command line) nor draws its question there.
TEST(Jobs, ABackgroundStartThatNothingCanBringForwardEndsAtOnceAndSilently) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator terminal(interactive_shell(installation));
    ASSERT_TRUE(wait_for_prompts(terminal, 1));
    terminal.type("(trap '' TTIN; " + quoted(TOPIC_EXPORT_BINARY) + "; echo \"status $?\") &\r");
    ASSERT_TRUE(terminal.wait_for_screen_text("status 0\n")) << terminal.screen_text();
    terminal.pump_for(700ms);  // longer than any wait for an answer
    terminal.type("echo alive\r");
    ASSERT_TRUE(terminal.wait_for_screen_text("\nalive\n")) << terminal.screen_text();
    const std::string screen = terminal.screen_text();
    EXPECT_EQ(screen.find(first_question), std::string::npos) << screen;
    EXPECT_EQ(screen.find("1R"), std::string::npos) << screen;
    EXPECT_EQ(terminal.output().find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(terminal.output().find("\x1b[?25$p"), std::string::npos);
    EXPECT_FALSE(installation.has_listing("FILES"));
}

// su USER -c, runuser and setsid give the program a session of its own without a controlling
// terminal, its standard input and output still the terminal: it is the terminal all the same.
// The program reads the quit key itself, and nothing is left running after it.
TEST(Jobs, WithoutAControllingTerminalTheStandardTerminalIsTheScreen) {
    for (const auto& [during_export, as_another_user] :
         std::vector<std::pair<bool, bool>>{{false, false}, {true, false}, {false, true}}) {
        SCOPED_TRACE(std::string(during_export ? "during the export" : "at the question") +
                     (as_another_user ? ", as another user than the terminal's (su)" : ""));
        TestInstallation installation;
        write_long_topic(installation);
        TerminalEmulator::Options options = options_for("/usr/bin/setsid", installation);
        options.arguments = {"-w", TOPIC_EXPORT_BINARY};
        if (as_another_user) {
            // The terminal stays root's, mode 0620: nobody cannot open it again by name.
            options.user = nobody;
            options.arguments[1] = reachable_by_anyone(TOPIC_EXPORT_BINARY);
        }
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_text(1, first_question)) << terminal.screen_text();
        const auto program = child_of(terminal.pid());
        ASSERT_TRUE(program);
        if (during_export) {
            ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
            ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
        } else {
            terminal.type("ab\x1b[Ac");  // an arrow is a key without a character
            ASSERT_TRUE(terminal.wait_for_text(1, "? ab c"));
        }
        terminal.type(quit_key);
        EXPECT_EQ(terminal.wait_for_exit(), 0);
        EXPECT_FALSE(process_state(*program)) << "still running";
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
        EXPECT_TRUE(terminal.cursor_visible());
        if (during_export) {
            EXPECT_LT(installation.listing("LONG").size(), 82u * 20'000);
            EXPECT_EQ(installation.listing("LONG").size() % 82, 0u);
        }
    }
}

// A runbook pasted into the shell at once: the program takes its two replies and nothing
// else, and the line after them runs in the shell.
// No controlling terminal, standard input on one terminal and standard output on another: the
// run is unattended, its transcript on the output's terminal; nothing is drawn on the input's.
TEST(Jobs, WithoutAControllingTerminalTwoTerminalsMakeAnUnattendedRun) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator::Options output_side = options_for("/bin/sh", installation);
    output_side.arguments = {"-c", "tty; exec sleep 60"};
    TerminalEmulator output_terminal(output_side);
    ASSERT_TRUE(output_terminal.wait_for_screen_text("/dev/"));
    const std::string device = output_terminal.row_text(1);
    // The output's terminal is opened before the new session, so that it becomes nobody's
    // controlling terminal.
    TerminalEmulator::Options input_side = options_for("/bin/sh", installation);
    input_side.arguments = {"-c", "exec setsid -w \"$0\" >" + device, TOPIC_EXPORT_BINARY};
    TerminalEmulator input_terminal(input_side);
    input_terminal.type("C:\\MORQ\rF\r");
    EXPECT_EQ(input_terminal.wait_for_exit(), 0);
    EXPECT_TRUE(output_terminal.wait_for_screen_text("File Closed"))
        << output_terminal.screen_text();
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
    EXPECT_EQ(input_terminal.output().find("Path to MORQ"), std::string::npos);
    EXPECT_EQ(input_terminal.output().find('\x1b'), std::string::npos) << input_terminal.output();
}

TEST(Jobs, PastedLinesAfterTheRepliesStayForTheShell) {
    for (const auto& [term, at_the_question] : std::vector<std::pair<std::string, bool>>{
             {"xterm", false}, {"xterm", true}, {"dumb", false}, {"dumb", true}}) {
        SCOPED_TRACE(term + (at_the_question ? " at the question" : " before the start"));
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(interactive_shell(installation, term));
        ASSERT_TRUE(wait_for_prompts(terminal, 1));
        const std::string replies_and_more = "C:\\MORQ\rF\recho AFTER-PASTE\r";
        if (at_the_question) {
            terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r");
            ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
            terminal.type(replies_and_more);
        } else {
            terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r" + replies_and_more);
        }
        ASSERT_TRUE(terminal.wait_for_screen_text("File Closed")) << terminal.screen_text();
        EXPECT_TRUE(terminal.pump_until([&] {
            return terminal.screen_text().find("\nAFTER-PASTE\n") != std::string::npos;
        })) << terminal.screen_text();
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
        EXPECT_EQ(terminal.screen_text().find("R\n"), std::string::npos) << terminal.screen_text();
    }
}

// Output paused with Ctrl+S in a wrapper script, then the quit key, the suspend key or a
// SIGTERM from outside: the program resumes the output before it ends or stops, so its cursor,
// the script's next line and the shell's prompt show without Ctrl+Q.
TEST(Jobs, APausedOutputFlowsAgainAtEveryEnding) {
    enum class Ending { quit, suspend, terminate };
    for (const Ending ending : {Ending::quit, Ending::suspend, Ending::terminate}) {
        SCOPED_TRACE(static_cast<int>(ending));
        TestInstallation installation;
        write_long_topic(installation);
        TerminalEmulator terminal(interactive_shell(installation));
        ASSERT_TRUE(wait_for_prompts(terminal, 1));
        terminal.type("sh -c '\"$0\"; echo \"after $?\"' " + quoted(TOPIC_EXPORT_BINARY) + "\r");
        const auto script = export_under_way(terminal);
        ASSERT_TRUE(script);
        const auto program = child_of(*script);
        ASSERT_TRUE(program);
        terminal.type("\x13");  // Ctrl+S
        ASSERT_TRUE(export_paused(terminal, installation, *program));
        switch (ending) {
            case Ending::quit:
                terminal.type(quit_key);
                break;
            case Ending::suspend:
                terminal.type(suspend_key);
                break;
            case Ending::terminate:
                kill(*program, SIGTERM);
                break;
        }
        EXPECT_TRUE(
            terminal.wait_for_screen_text(ending == Ending::suspend ? "Stopped" : "after 0", 10s))
            << terminal.screen_text();
        EXPECT_TRUE(wait_for_prompts(terminal, 2));
        EXPECT_TRUE(terminal.cursor_visible());
        if (ending == Ending::suspend) {
            terminal.type("kill -9 %1\r");
            EXPECT_TRUE(wait_for_prompts(terminal, 3));
        }
    }
}

// Ctrl+Z at a half-typed reply, then fg: the question and the reply stand again where the
// shell left the cursor, and Backspace erases the reply only, never the shell's lines; on a
// terminal without cursor addressing too.
TEST(Jobs, AfterAStopAtAQuestionTheQuestionAndTheReplyAreShownAgain) {
    for (const std::string term : {"xterm", "dumb"}) {
        SCOPED_TRACE(term);
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(interactive_shell(installation, term));
        ASSERT_TRUE(wait_for_prompts(terminal, 1));
        terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r");
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        terminal.type("C:\\MO");
        ASSERT_TRUE(terminal.wait_for_screen_text("? C:\\MO"));
        terminal.type(suspend_key);
        ASSERT_TRUE(wait_for_prompts(terminal, 2));
        terminal.type("fg\r");
        ASSERT_TRUE(terminal.pump_until([&] {
            const std::string screen = terminal.screen_text();
            const auto fg = screen.find(std::string(shell_prompt) + "fg\n");
            return fg != std::string::npos &&
                   screen.find("Path to MORQ Directory? C:\\MO\n", fg) != std::string::npos;
        })) << terminal.screen_text();
        const int row = terminal.cursor_row();
        EXPECT_EQ(terminal.row_text(row), "Path to MORQ Directory? C:\\MO");
        EXPECT_TRUE(terminal.cursor_visible());  // where the reply goes on
        terminal.type(std::string(12, '\x7f'));
        ASSERT_TRUE(terminal.pump_until(
            [&] { return terminal.row_text(row) == "Path to MORQ Directory?"; }));
        // The shell's lines above stay: bash shows the job's command line after fg.
        EXPECT_EQ(terminal.row_text(row - 1), quoted(TOPIC_EXPORT_BINARY));
        EXPECT_EQ(terminal.row_text(row - 2), std::string(shell_prompt) + "fg");
        terminal.type("C:\\MORQ\r");
        ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
        terminal.type("F\r");
        EXPECT_TRUE(terminal.wait_for_screen_text("File Closed"));
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
    }
}

TEST(Jobs, KillEndsAStoppedJobAndGivesItsListingBack) {
    for (const bool during_export : {false, true}) {
        TestInstallation installation;
        write_long_topic(installation);
        TerminalEmulator terminal(interactive_shell(installation));
        ASSERT_TRUE(wait_for_prompts(terminal, 1));
        const termios shell_settings = terminal.settings_now();
        terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r");
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        const auto program = child_of(terminal.pid());
        ASSERT_TRUE(program);
        if (during_export) {
            ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
            ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
            ASSERT_TRUE(terminal.wait_until_output_stalls(*program));
        }
        terminal.type(suspend_key);
        ASSERT_TRUE(wait_for_process_state(*program, 'T')) << during_export;
        ASSERT_TRUE(wait_for_prompts(terminal, 2)) << during_export;
        // bash sends SIGTERM, then SIGCONT: the job goes on in the background and must end.
        terminal.type("kill %1\r");
        EXPECT_TRUE(terminal.pump_until([&] { return !child_of(terminal.pid()); }, 5s))
            << during_export;
        ASSERT_TRUE(wait_for_prompts(terminal, 3));
        EXPECT_TRUE(same_settings(shell_settings, terminal.settings_now())) << during_export;
        // A second run is not refused: the listing is no longer held.
        terminal.type(quoted(TOPIC_EXPORT_BINARY) + "\r");
        ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
        EXPECT_TRUE(terminal.wait_for_screen_text("File Closed", 60s)) << terminal.screen_text();
        EXPECT_EQ(terminal.screen_text().find("Error"), std::string::npos) << during_export;
        ASSERT_TRUE(wait_for_prompts(terminal, 4, 60s));
        EXPECT_EQ(installation.listing("LONG").size(), 82u * 20'000) << during_export;
    }
}

TEST(Jobs, AnIgnoredHangupLetsTheExportRunToTheEnd) {
    // The program as the session's leader (a job of its own), and inside a script's job.
    for (const std::string script : {"trap '' HUP; exec \"$0\"", "trap '' HUP; \"$0\"; true"}) {
        TestInstallation installation;
        write_long_topic(installation);
        TerminalEmulator terminal(script_running_the_program(installation, script));
        ASSERT_TRUE(export_under_way(terminal));
        terminal.hang_up();  // the terminal's window is closed
        EXPECT_EQ(terminal.wait_for_exit(60s), 0) << script;
        EXPECT_EQ(installation.listing("LONG").size(), 82u * 20'000) << script;
    }
}

TEST(Jobs, AStalledTerminalGetsItsCursorAndColoursBackAtEveryEnding) {
    enum class Ending { quit_key, terminate, hang_up, suspend };
    for (const Ending ending :
         {Ending::quit_key, Ending::terminate, Ending::hang_up, Ending::suspend}) {
        TestInstallation installation;
        write_long_topic(installation);
        // A line typed for the shell meanwhile stays for it when the job stops, however full the
        // terminal's output is (every other ending is the break's, which drops the keys typed
        // ahead): the shell reads it once the job stopped.
        const bool suspended = ending == Ending::suspend;
        // A job of its own whose shell can continue it.
        TerminalEmulator terminal(script_running_the_program(
            installation, std::string("set -m; \"$0\"; ") +
                              (suspended ? "read -r first; echo \"read $first\"; " : "") +
                              "read -r go; fg >/dev/null 2>&1; exit 0"));
        const auto program = export_under_way(terminal);
        ASSERT_TRUE(program);
        ASSERT_TRUE(terminal.wait_until_output_stalls(*program));
        if (suspended) terminal.type("kept\n");
        switch (ending) {
            case Ending::quit_key:
                terminal.type(quit_key);
                break;
            case Ending::terminate:
                kill(*program, SIGTERM);
                break;
            case Ending::hang_up:
                kill(*program, SIGHUP);
                break;
            case Ending::suspend:
                terminal.type(suspend_key);
                break;
        }
        // The terminal reads again only once the program has ended or stopped.
        const char awaited = ending == Ending::suspend ? 'T' : 'Z';
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (auto state = process_state(*program); state && state->state != awaited;
             state = process_state(*program)) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << static_cast<int>(ending);
            std::this_thread::sleep_for(2ms);
        }
        // The terminal reads what it still had to show, up to the last byte.
        std::size_t shown = 0;
        int quiet = 0;
        terminal.pump_until(
            [&] {
                quiet = terminal.output().size() == shown ? quiet + 1 : 0;
                shown = terminal.output().size();
                return quiet >= 30;
            },
            10s);
        EXPECT_TRUE(cursor_and_colours_given_back(terminal)) << static_cast<int>(ending);
        if (suspended) {
            EXPECT_TRUE(terminal.wait_for_screen_text("read kept")) << terminal.screen_text();
        }
        terminal.type("go\n");
        EXPECT_EQ(terminal.wait_for_exit(60s), 0) << static_cast<int>(ending);
    }
}

TEST(Jobs, CtrlSAndCtrlQPauseAndResumeAnExportAndNeverReachTheShell) {
    // A job of its own (not read while busy) and a wrapper's job (read by the program).
    // The shell tells how many bytes it read: a Ctrl+S or Ctrl+Q left over would count.
    const std::string shell_reads = "; read -r line; echo \"shell read: $line (${#line})\"";
    for (const std::string& script :
         std::vector<std::string>{"set -m; \"$0\"" + shell_reads, "\"$0\"" + shell_reads}) {
        TestInstallation installation;
        write_long_topic(installation);
        TerminalEmulator terminal(script_running_the_program(installation, script));
        const auto program = export_under_way(terminal);
        ASSERT_TRUE(program);
        terminal.type("\x13");  // Ctrl+S
        // Paused: the terminal is read, yet the program waits and its listing stops growing.
        std::size_t size = 0;
        int steady = 0;
        ASSERT_TRUE(terminal.pump_until([&] {
            const std::size_t now = installation.written("LONG").size();
            const bool waiting = process_state(*program).value_or(ProcessState{}).state == 'S';
            steady = now == size && waiting ? steady + 1 : 0;
            size = now;
            return steady >= 10;
        })) << script;
        EXPECT_LT(size, 82u * 20'000) << script;
        EXPECT_EQ(terminal.screen_text().find("File Closed"), std::string::npos) << script;
        terminal.type("\x11");  // Ctrl+Q
        ASSERT_TRUE(terminal.wait_for_screen_text("File Closed", 60s)) << script;
        terminal.type("next\n");
        EXPECT_EQ(terminal.wait_for_exit(), 0) << script;
        EXPECT_NE(terminal.screen_text().find("shell read: next (4)\n"), std::string::npos)
            << script << terminal.screen_text();
        EXPECT_EQ(installation.listing("LONG").size(), 82u * 20'000) << script;
    }
}

TEST(Jobs, TheQuitKeyIsSeenWhileAnEchoWaitsForAStalledTerminal) {
    TerminalEmulator::Options options;
    options.program = TOPIC_EXPORT_BINARY;
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    // Each key is echoed and erased again: far more output than the terminal holds unread.
    std::string keys;
    for (int key = 0; key < 20'000; ++key) keys += "z\x7f";
    terminal.type(keys);
    ASSERT_TRUE(terminal.wait_until_output_stalls(terminal.pid()));
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit_unread(5s), 0);
}

TEST(Jobs, TheSuspendSignalGivesTheTerminalBackUnderAJobControlShell) {
    for (const bool during_export : {false, true}) {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics({{"LONG", 'F'}});
        installation.write_data(
            "LONG", std::vector<TestEntry>(during_export ? 20'000 : 3, {"NAME.ZIP", "many"}));
        // A shell with job control: the stopped program is a job that `fg` continues once the
        // shell has read a line.
        TerminalEmulator::Options options = options_for("/bin/sh", installation);
        options.arguments = {"-c", "set -m; \"$0\"; read -r go; fg", TOPIC_EXPORT_BINARY};
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        const auto program = child_of(terminal.pid());
        ASSERT_TRUE(program);
        if (during_export) {
            terminal.type("C:\\MORQ\r");
            ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
            terminal.type("F\r");
            ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
            // Not read, the terminal holds the program up in the middle of it.
            ASSERT_TRUE(terminal.wait_until_output_stalls(*program));
        }
        kill(*program, SIGTSTP);
        ASSERT_TRUE(terminal.pump_until(
            [&] { return process_state(*program).value_or(ProcessState{}).state == 'T'; }, 5s));
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()))
            << during_export;
        EXPECT_TRUE(terminal.pump_until([&] { return terminal.cursor_visible(); }, 2s))
            << "the shell's cursor while stopped " << during_export;
        terminal.type("go\n");
        if (during_export) {
            // Continued, the busy program hides the cursor again before it goes on.
            ASSERT_TRUE(terminal.pump_until([&] {
                return !same_settings(terminal.settings_before(), terminal.settings_now());
            }));
            EXPECT_TRUE(terminal.pump_until([&] { return !terminal.cursor_visible(); }, 2s))
                << "the cursor during the export after fg";
        } else {
            // Continued by `fg`, the program takes the terminal again before the reply is typed.
            ASSERT_TRUE(terminal.pump_until([&] {
                return !same_settings(terminal.settings_before(), terminal.settings_now());
            }));
            ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
        }
        ASSERT_EQ(terminal.wait_for_exit(60s), 0) << terminal.screen_text();
        EXPECT_EQ(installation.listing("LONG").size(), during_export ? 82u * 20'000 : 82u * 3);
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
    }
}

// A stop and continue at the question: the program takes the terminal again, whether the shell
// set its own settings while the job was stopped or only after it continued the job (or gave it
// the terminal only after the continue).
TEST(Jobs, AStopAndContinueAtTheQuestionTakesTheTerminalAgain) {
    for (const bool shell_sets_after_the_continue : {false, true}) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        // The settings of a program that waits for a key.
        ASSERT_TRUE(terminal.pump_until([&] { return terminal.reading_keys_raw(); }));
        const termios raw = terminal.settings_now();
        terminal.send_signal(SIGSTOP);
        ASSERT_TRUE(wait_for_process_state(terminal.pid(), 'T'));
        // What a shell does when the job stops: its own settings for the terminal.
        if (!shell_sets_after_the_continue) terminal.set_settings(terminal.settings_before());
        terminal.send_signal(SIGCONT);
        if (shell_sets_after_the_continue) {
            // Continued, the program waits for a key again before the shell sets the terminal.
            ASSERT_TRUE(wait_for_process_state(terminal.pid(), 'S'));
            terminal.set_settings(terminal.settings_before());
        }
        ASSERT_TRUE(
            terminal.pump_until([&] { return same_settings(raw, terminal.settings_now()); }, 10s))
            << shell_sets_after_the_continue;
        terminal.type("C:\\MORQ\r");
        ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
        terminal.type("F\r");
        ASSERT_EQ(terminal.wait_for_exit(), 0);
        EXPECT_EQ(terminal.row_text(1), "Path to MORQ Directory? C:\\MORQ");
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
    }
}

TEST(Jobs, KeysTypedDuringAnExportStayForTheShellOfAJob) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"LONG", 'F'}});
    installation.write_data("LONG", std::vector<TestEntry>(5'000, {"NAME.ZIP", "many"}));
    // A job of its own under a job-control shell: the terminal is not read while busy.
    TerminalEmulator::Options options = options_for("/bin/sh", installation);
    options.arguments = {"-c", "set -m; \"$0\"; read -r line; echo \"shell read: $line\"",
                         TOPIC_EXPORT_BINARY};
    TerminalEmulator terminal(options);
    ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
    ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
    // Ctrl+C is a character on the PC: it never ends the export.
    terminal.type("\x03next\n");
    ASSERT_EQ(terminal.wait_for_exit(30s), 0);
    EXPECT_NE(terminal.screen_text().find("shell read: next"), std::string::npos)
        << terminal.screen_text();
    EXPECT_NE(terminal.screen_text().find("File Closed"), std::string::npos);
    EXPECT_EQ(installation.listing("LONG").size(), 82u * 5'000);
}

}  // namespace
}  // namespace topic_export::testing
