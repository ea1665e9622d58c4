// The built program on terminals that cannot place their cursor (TERM=dumb: an editor's shell
// buffer, a serial console; a terminfo entry without cup): no escape sequence, the transcript as
// lines, and every key meaning what it means on every other terminal, during an export too.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"
#include "testing/posix/shell.hpp"
#include "testing/posix/temporary_directory.hpp"

namespace topic_export::testing {
namespace {

// The settings that name a terminal without cursor addressing: `dumb`, an entry that never had
// cursor addressing, and one that cancels the xterm's (cup@), compiled once; and terminals that
// place the cursor by other sequences than the ANSI one: the system's VT52, and an ADM-3A's
// form (also the Wyse 50's).
std::vector<std::string> kind_without_cursor_addressing(const std::string& name) {
    static const TemporaryDirectory terminfo;
    static const bool compiled = [] {
        const std::string entry = (terminfo.path() / "nocup.src").string();
        std::ofstream(entry) << "nocup|a terminal without cursor addressing,\n"
                                "\tcols#80, lines#24,\n"
                                "cupless|an xterm without cursor addressing,\n"
                                "\tcup@, use=xterm,\n"
                                "adm3like|a terminal that places its cursor as the ADM-3A,\n"
                                "\tcols#80, lines#24, cr=\\r, cup=\\E=%p1%' '%+%c%p2%' '%+%c,\n";
        return std::system(("tic -o '" + terminfo.path().string() + "' '" + entry + "'").c_str()) ==
               0;
    }();
    if (!compiled) throw std::runtime_error("tic cannot compile the terminfo entries");
    if (name == "dumb" || name == "vt52") return {"TERM=" + name};
    return {"TERM=" + name, "TERMINFO=" + terminfo.path().string()};
}

// An interactive bash on such a terminal.
TerminalEmulator::Options shell_on(const std::string& kind, const TestInstallation& installation) {
    TerminalEmulator::Options options = interactive_shell(installation, kind);
    const auto settings = kind_without_cursor_addressing(kind);
    options.environment.insert(options.environment.end(), settings.begin() + 1, settings.end());
    return options;
}

// A terminal that cannot place its cursor gets no escape sequence at all: the transcript's rows
// as lines, the question's row as it is typed, and the export works.
TEST(DumbTerminal, GetsTheTranscriptAsLines) {
    for (const std::string kind : {"dumb", "nocup", "cupless", "vt52", "adm3like"}) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        const auto settings = kind_without_cursor_addressing(kind);
        options.environment.insert(options.environment.end(), settings.begin(), settings.end());
        TerminalEmulator terminal(options);
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question)) << kind;
        // Backspace erases the character from the screen too; Ctrl+C is a character.
        terminal.type("C:\\MOX\x7f");
        EXPECT_TRUE(terminal.pump_until([&] {
            return terminal.row_text(1) == "Path to MORQ Directory? C:\\MO";
        })) << kind
            << ": " << terminal.row_text(1);
        terminal.type("\x03");
        EXPECT_TRUE(terminal.wait_for_text(1, "? C:\\MO\u2665")) << kind;
        terminal.type("\x7fRQ\r");
        ASSERT_TRUE(terminal.wait_for_screen_text(second_question)) << kind;
        terminal.type("F\r");
        ASSERT_EQ(terminal.wait_for_exit(), 0) << kind;
        EXPECT_EQ(terminal.output().find('\x1b'), std::string::npos) << kind;
        EXPECT_NE(terminal.screen_text().find("Path to MORQ Directory? C:\\MORQ\n"
                                              "\n"
                                              "Select Database Topic letter (i.e. F for Files)? F\n"
                                              "FILES    opened for input\n"
                                              "Number of records is  3\n"
                                              "File          README.TXT     exported\n"),
                  std::string::npos)
            << kind << "\n"
            << terminal.screen_text();
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing()) << kind;
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now())) << kind;
    }
}

// The quit key still ends a run at a question, and the terminal's settings are given back; the
// reply's row stands as it was, and the shell's prompt starts a line of its own.
TEST(DumbTerminal, TheQuitKeyEndsARunAtAQuestion) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.environment.push_back("TERM=dumb");
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
    terminal.type("C:\\MO");
    ASSERT_TRUE(terminal.wait_for_text(1, "? C:\\MO"));
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0);
    EXPECT_EQ(terminal.row_text(1), "Path to MORQ Directory? C:\\MO");
    EXPECT_EQ(terminal.cursor_row(), 2);
    EXPECT_EQ(terminal.cursor_column(), 1);
    EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
    EXPECT_FALSE(installation.has_listing("FILES"));
}

// Both replies typed before the program reads, while the terminal's own line handling (ICANON,
// ICRNL) made each Enter a line feed: the line feeds are Enter, and the export runs.
TEST(DumbTerminal, RepliesTypedBeforeTheStartAnswerBothQuestions) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.environment.push_back("TERM=dumb");
    options.typed_ahead = "C:\\MORQ\rF\r";
    TerminalEmulator terminal(options);
    ASSERT_EQ(terminal.wait_for_exit(), 0) << terminal.screen_text();
    EXPECT_NE(terminal.screen_text().find("File Closed"), std::string::npos)
        << terminal.screen_text();
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

// During an export under an interactive bash: the quit key ends the run at once, the suspend
// key stops the job until fg, Ctrl+S holds the export until Ctrl+Q.
TEST(DumbTerminal, TheKeysDuringAnExportMeanWhatTheyMeanOnEveryTerminal) {
    enum class Press { quit, suspend, pause };
    constexpr std::size_t whole_listing = 82u * 20'000;
    for (const std::string kind : {"dumb", "cupless"}) {
        for (const Press press : {Press::quit, Press::suspend, Press::pause}) {
            SCOPED_TRACE(kind + " " + std::to_string(static_cast<int>(press)));
            TestInstallation installation;
            write_long_topic(installation);
            TerminalEmulator terminal(shell_on(kind, installation));
            ASSERT_TRUE(wait_for_prompts(terminal, 1));
            terminal.type(quoted(TOPIC_EXPORT_BINARY) + "; echo \"status $?\"\r");
            const auto program = export_under_way(terminal);
            ASSERT_TRUE(program);
            switch (press) {
                case Press::quit: {
                    terminal.type(quit_key);
                    ASSERT_TRUE(terminal.wait_for_screen_text("\nstatus 0\n", 10s))
                        << terminal.screen_text();
                    EXPECT_EQ(terminal.screen_text().find("File Closed"), std::string::npos);
                    const std::size_t size = installation.listing("LONG").size();
                    EXPECT_LT(size, whole_listing);
                    EXPECT_EQ(size % 82, 0u);
                    continue;
                }
                case Press::suspend: {
                    terminal.type(suspend_key);
                    ASSERT_TRUE(terminal.wait_for_screen_text("Stopped")) << terminal.screen_text();
                    ASSERT_TRUE(wait_for_prompts(terminal, 2));
                    EXPECT_EQ(process_state(*program).value_or(ProcessState{}).state, 'T');
                    const std::size_t size = installation.written("LONG").size();
                    terminal.pump_for(200ms);
                    EXPECT_EQ(installation.written("LONG").size(), size);
                    terminal.type("fg\r");
                    break;
                }
                case Press::pause:
                    terminal.type("\x13");  // Ctrl+S
                    ASSERT_TRUE(export_paused(terminal, installation, *program));
                    EXPECT_EQ(terminal.screen_text().find("File Closed"), std::string::npos);
                    terminal.type("\x11");  // Ctrl+Q
                    break;
            }
            // After fg bash runs no more of the command line that stopped.
            const std::string end = press == Press::suspend ? std::string("File Closed\nREADY>")
                                                            : "File Closed\nstatus 0\n";
            EXPECT_TRUE(terminal.wait_for_screen_text(end, 60s)) << terminal.screen_text();
            EXPECT_EQ(installation.listing("LONG").size(), whole_listing);
            // Not one of the program's sequences, at a stop and continue neither.
            for (const std::string_view sequence : {"\x1b[?25", "\x1b[0m", "\x1b[6n"}) {
                EXPECT_EQ(terminal.output().find(sequence), std::string::npos) << sequence;
            }
        }
    }
}

// On a slow line the break drops what still waits for the terminal, which may cut a progress
// line short: the line is ended, so that what follows (the shell's next line) starts a line.
TEST(DumbTerminal, ABreakOnASlowLineEndsTheLineItCut) {
    TestInstallation installation;
    write_long_topic(installation);
    TerminalEmulator terminal(shell_on("dumb", installation));
    ASSERT_TRUE(wait_for_prompts(terminal, 1));
    terminal.type(quoted(TOPIC_EXPORT_BINARY) + "; echo \"status $?\"\r");
    ASSERT_TRUE(export_under_way(terminal));
    terminal.read_slowly(100, 50ms, 1s);  // long enough for the line's queue to fill
    const std::size_t shown = terminal.output().size();
    terminal.type(quit_key);
    terminal.read_slowly(100, 50ms, 3s);  // the 4 KB left take 2 s at this speed
    terminal.pump_for(1s);
    EXPECT_LT(terminal.output().size() - shown, 6'000u);
    EXPECT_NE(terminal.screen_text().find("\nstatus 0\n"), std::string::npos)
        << terminal.screen_text();
}

// A terminal that stopped reading holds no end up: the program gives its last output a short
// while and ends, the terminal still not reading.
TEST(DumbTerminal, ATerminalThatStoppedReadingHoldsNoEndUp) {
    TestInstallation installation;
    write_long_topic(installation);
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.environment.push_back("TERM=dumb");
    TerminalEmulator terminal(options);
    ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
    ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
    ASSERT_TRUE(terminal.wait_until_output_stalls(terminal.pid()));
    kill(terminal.pid(), SIGTERM);
    EXPECT_EQ(terminal.wait_for_exit_unread(10s), 0);
}

}  // namespace
}  // namespace topic_export::testing
