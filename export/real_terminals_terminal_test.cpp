// The built program as real terminals, shells and links treat it: late answers, job control,
// signals, and keys typed while it is busy.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "testing/session.hpp"

namespace topic_export::testing {
namespace {

TEST(RealTerminals, AnswersThatComeAfterTheBoundAreNeverKeys) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    // The emulator keeps quiet about the program's queries, so the test can send the answers
    // itself, too late.
    options.answer_queries = false;
    TerminalEmulator terminal(options);
    terminal.pump_for(800ms);  // a slow link: both answers come late
    // These are the terminal's answers about cursor visibility and cursor position. Both begin
    // with Esc and go on with printable characters, which would land in the reply if they were
    // read as keys.
    terminal.type("\x1b[?25;1$y\x1b[1;1R");
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
    // The path must follow the question directly; a leftover piece of an answer would stand
    // between them.
    EXPECT_NE(terminal.screen_text().find("Path to MORQ Directory? C:\\MORQ\n"), std::string::npos)
        << terminal.screen_text();
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

TEST(RealTerminals, AStopAndContinueAtTheQuestionTakesTheTerminalAgain) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    const termios raw = terminal.settings_now();
    // SIGSTOP cannot be caught, so the program has no chance to prepare for the stop and can only
    // put things right when it continues.
    terminal.send_signal(SIGSTOP);
    terminal.pump_for(100ms);
    // What a shell does when the job stops: its own settings for the terminal.
    terminal.set_settings(terminal.settings_before());
    terminal.send_signal(SIGCONT);
    // Typing has to wait until the program's own settings are back, or the keys would be handled
    // under the shell's settings.
    ASSERT_TRUE(
        terminal.pump_until([&] { return same_settings(raw, terminal.settings_now()); }, 2s));
    terminal.type("C:\\MORQ\r");
    ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
    terminal.type("F\r");
    ASSERT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.row_text(1), "Path to MORQ Directory? C:\\MORQ");
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
    EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
}

TEST(RealTerminals, SignalsThatEndAProcessGiveTheTerminalBack) {
    for (const int signal : {SIGUSR1, SIGPIPE, SIGALRM, SIGSEGV}) {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics({{"LONG", 'F'}});
        // 20,000 entries keep the export running long enough for the signal to arrive in the
        // middle of it.
        installation.write_data("LONG", std::vector<TestEntry>(20'000, {"NAME.ZIP", "many"}));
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
            // A whole listing line is 82 bytes, so a remainder would mean that the signal cut a
            // line short. An ending by signal is also no failure, hence the check that no error is
            // shown.
            EXPECT_EQ(installation.listing("LONG").size() % 82, 0u) << signal;
        }
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now())) << signal;
    }
}

TEST(RealTerminals, EscThenTheQuitKeyIsTheBreakWhateverTheDelay) {
    for (const auto delay : {0ms, 30ms, 80ms}) {
        TerminalEmulator::Options options;
        // No installation is needed, because the run ends at the first question.
        options.program = TOPIC_EXPORT_BINARY;
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        // Esc can also begin a longer key sequence, so the quit key is sent at once, after 30 ms
        // and after 80 ms; each must count as the break, even with a reply half typed.
        terminal.type("abc\x1b");
        terminal.pump_for(delay);
        terminal.type(quit_key);
        EXPECT_EQ(terminal.wait_for_exit(1s), 0) << delay.count();
    }
}

TEST(RealTerminals, KeysTypedDuringAnExportStayForTheShell) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"LONG", 'F'}});
    installation.write_data("LONG", std::vector<TestEntry>(5'000, {"NAME.ZIP", "many"}));
    TerminalEmulator::Options options = options_for("/bin/sh", installation);
    // With -c, the argument after the script becomes $0, so the shell runs the program first and
    // then reads a line from the same terminal.
    options.arguments = {"-c", "\"$0\"; read -r line; echo \"shell read: $line\"",
                         TOPIC_EXPORT_BINARY};
    TerminalEmulator terminal(options);
    ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
    ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
    // The line is typed while the export is busy and no question is open. It must stay in the
    // terminal's input until the shell reads it, so the program may neither consume nor discard
    // it.
    terminal.type("next\n");
    ASSERT_EQ(terminal.wait_for_exit(30s), 0);
    EXPECT_NE(terminal.screen_text().find("shell read: next"), std::string::npos)
        << terminal.screen_text();
}

}  // namespace
}  // namespace topic_export::testing
