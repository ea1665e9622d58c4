// The built program on terminals as sysops find them: one that answers every question at once,
// one that answers where the cursor is and never whether it is visible (tmux, GNU screen, the
// Linux console), one that answers late (a slow link) and one that answers nothing.
#include <gtest/gtest.h>

#include "testing/posix/session.hpp"

namespace topic_export::testing {
namespace {

using Answering = TerminalEmulator::Answering;

struct Kind {
    const char* name;
    Answering answering;
    std::chrono::milliseconds delay;
};

const std::vector<Kind> kinds{
    {"answers every question", Answering::every_question, 0ms},
    {"answers only the position", Answering::position_only, 0ms},
    {"answers after 0.6 s", Answering::every_question, 600ms},
    {"answers nothing", Answering::none, 0ms},
};

TerminalEmulator::Options options_on(const Kind& kind, const TestInstallation& installation) {
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.answering = kind.answering;
    options.answer_delay = kind.delay;
    return options;
}

// A shell line around the program: once it ended, whatever waits in the terminal's input (an
// answer that came too late) is shown in hex between the brackets.
TerminalEmulator::Options options_in_shell(const Kind& kind, const TestInstallation& installation) {
    TerminalEmulator::Options options = options_on(kind, installation);
    options.program = "/bin/sh";
    options.arguments = {"-c",
                         "\"$0\"; echo \"status $?\"; sleep 1.5; stty -icanon -echo min 0 time 0;"
                         " echo \"left [$(dd bs=64 count=1 2>/dev/null | od -An -tx1)]\"",
                         TOPIC_EXPORT_BINARY};
    return options;
}

TEST(TerminalKinds, TheDialogueAndTheExportWorkOnEachKind) {
    for (const Kind& kind : kinds) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(options_on(kind, installation));
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0) << kind.name;
        const std::string screen = terminal.screen_text();
        EXPECT_NE(screen.find("Path to MORQ Directory? C:\\MORQ\n\n"
                              "Select Database Topic letter (i.e. F for Files)? F\n"),
                  std::string::npos)
            << kind.name << "\n"
            << screen;
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing()) << kind.name;
        EXPECT_TRUE(terminal.cursor_visible()) << kind.name;
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()))
            << kind.name;
    }
}

// Esc erases the reply at once, so that the operator types it again straight away; only on a
// terminal that never answered may an ESC still be the first byte of a late answer.
TEST(TerminalKinds, EscErasesTheReplyAndTheNextKeysAreTheReply) {
    for (const Kind& kind : kinds) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(options_on(kind, installation));
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question)) << kind.name;
        if (kind.delay > 0ms) terminal.pump_for(300ms);  // the late answers have come
        terminal.type("abc");
        ASSERT_TRUE(terminal.wait_for_screen_text("Directory? abc")) << kind.name;
        terminal.type("\x1b");
        // Erased long before the half second an answer's ESC may take.
        const auto erase_bound = kind.answering == Answering::none ? 5000ms : 400ms;
        EXPECT_TRUE(terminal.pump_until(
            [&] { return terminal.screen_text().find("Directory? abc") == std::string::npos; },
            erase_bound))
            << kind.name;
        terminal.type("C:\\MORQ\r");
        ASSERT_TRUE(terminal.wait_for_screen_text(second_question)) << kind.name;
        EXPECT_NE(terminal.screen_text().find("Path to MORQ Directory? C:\\MORQ\n"),
                  std::string::npos)
            << kind.name << "\n"
            << terminal.screen_text();
        terminal.type("F\r");
        EXPECT_EQ(terminal.wait_for_exit(), 0) << kind.name;
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing()) << kind.name;
    }
}

TEST(TerminalKinds, TheQuitKeyAtTheQuestionEndsTheRunAndGivesTheTerminalBack) {
    for (const Kind& kind : kinds) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(options_in_shell(kind, installation));
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question)) << kind.name;
        terminal.type("C:\\MO");
        ASSERT_TRUE(terminal.wait_for_screen_text("Directory? C:\\MO")) << kind.name;
        terminal.type(quit_key);
        ASSERT_TRUE(terminal.wait_for_screen_text("status 0")) << kind.name;
        ASSERT_TRUE(terminal.wait_for_screen_text("left [")) << kind.name;
        EXPECT_NE(terminal.screen_text().find("left []"), std::string::npos)
            << kind.name << "\n"
            << terminal.screen_text();
        EXPECT_FALSE(installation.has_listing("FILES")) << kind.name;
        EXPECT_TRUE(terminal.cursor_visible()) << kind.name;
    }
}

// Pressed while the program still waits for a late or a missing answer, the quit key ends the
// run; the answer that comes later is taken and never reaches the shell.
TEST(TerminalKinds, TheQuitKeyDuringTheStartUpWaitEndsTheRun) {
    for (const Kind& kind : {kinds[2], kinds[3]}) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator terminal(options_in_shell(kind, installation));
        terminal.pump_for(100ms);
        terminal.type(quit_key);
        ASSERT_TRUE(terminal.wait_for_screen_text("status 0")) << kind.name;
        ASSERT_TRUE(terminal.wait_for_screen_text("left [")) << kind.name;
        const std::string screen = terminal.screen_text();
        EXPECT_NE(screen.find("left []"), std::string::npos) << kind.name << "\n" << screen;
        EXPECT_EQ(screen.find(first_question), std::string::npos) << kind.name << "\n" << screen;
        EXPECT_TRUE(terminal.cursor_visible()) << kind.name;
    }
}

TEST(TerminalKinds, AFailureEndsWithItsReportOnEachKind) {
    for (const Kind& kind : kinds) {
        TestInstallation installation;
        TerminalEmulator terminal(options_on(kind, installation));
        ASSERT_EQ(answer_both(terminal, "C:\\NOWHERE", "F"), 0) << kind.name;
        const std::string screen = terminal.screen_text();
        EXPECT_NE(screen.find("? F\n\nError 76 at pgm-ctr: 363"), std::string::npos)
            << kind.name << "\n"
            << screen;
        EXPECT_TRUE(terminal.cursor_visible()) << kind.name;
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()))
            << kind.name;
    }
}

}  // namespace
}  // namespace topic_export::testing
