// The built program as real terminals, shells and links treat it: late answers, job control,
// signals, and keys typed while it is busy.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"
#include "testing/posix/shell.hpp"
#include "testing/posix/temporary_directory.hpp"
#include "testing/posix/unattended_run.hpp"
#include "testing/reports.hpp"

namespace topic_export::testing {
namespace {

TEST(RealTerminals, AnswersThatComeAfterTheBoundAreNeverKeys) {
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

TEST(RealTerminals, TheSuspendSignalGivesTheTerminalBackUnderAJobControlShell) {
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
TEST(RealTerminals, AStopAndContinueAtTheQuestionTakesTheTerminalAgain) {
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

// What the terminal sends besides keys (answers split across reads, a paste, mouse, focus and
// colour reports) never changes the reply: it is exactly what was typed or pasted.
TEST(RealTerminals, OnlyTypedAndPastedBytesMakeTheReply) {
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

// Between two keys of a reply the terminal stays as the reply needs it: a quit key typed at any
// moment reaches the program, never the kernel's signal keys (which would reach the calling
// script too), and a stop at any moment finds the settings a continue must bring back.
// Where the shell's settings keep CR as it is (-icrnl), replies pasted with CR LF: the line feed
// is part of each Enter, never a key of the next reply; and one reply pasted so does not count as
// both: the terminal is still asked where the cursor stands, and the dialogue drawn there.
TEST(RealTerminals, RepliesPastedWithCrLfAreTheRepliesPasted) {
    // Both replies, or one, pasted with the command line; or both at the first question, where
    // the terminal is read a key at a time.
    for (const int paste : {0, 1, 2}) {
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
    }
}

TEST(RealTerminals, BetweenTheKeysOfAReplyTheSettingsStayThoseOfReading) {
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

TEST(RealTerminals, ARequestToEndEndsAtOnceWhateverTheProgramWaitsFor) {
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

TEST(RealTerminals, SignalsThatEndAProcessGiveTheTerminalBack) {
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

TEST(RealTerminals, EscThenTheQuitKeyIsTheBreakWhateverTheDelay) {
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
TEST(RealTerminals, OnATerminalThatNeverAnswersEscIsSoonTheEscKey) {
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

TEST(RealTerminals, KeysTypedSlowlyAreTheKeysTyped) {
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

TEST(RealTerminals, KeysTypedDuringAnExportStayForTheShellOfAJob) {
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

// Every byte the program wrote that an 8-bit terminal takes as a C1 control.
std::size_t c1_controls_in(std::string_view output) {
    return static_cast<std::size_t>(std::ranges::count_if(output, [](char c) {
        return static_cast<std::uint8_t>(c) >= 0x80 && static_cast<std::uint8_t>(c) <= 0x9F;
    }));
}

// What the program wrote without its control sequences (ESC [ ... final byte).
std::string without_sequences(std::string_view output) {
    std::string text;
    for (std::size_t at = 0; at < output.size(); ++at) {
        if (output[at] != '\x1b') {
            text.push_back(output[at]);
            continue;
        }
        at += 2;
        while (at < output.size() && (output[at] < 0x40 || output[at] > 0x7E)) ++at;
    }
    return text;
}

// Asked to, the program runs unattended where a terminal exists: replies from standard input,
// the transcript on standard output, the failure number as the status, nothing on the terminal.
TEST(RealTerminals, AnUnattendedRunAskedForLeavesTheTerminalAlone) {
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

// Under a legacy East Asian codeset the box glyphs are two columns wide: they are `?` there,
// so that a 12-byte name keeps its 12 cells and " exported" its column.
TEST(RealTerminals, AGlyphWiderThanACellInTheLocaleIsAQuestionMark) {
    const std::string entry =
        "\xC4\xC4"
        "ABCD\xB3\xB3.ZIP";  // ──ABCD││.ZIP
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"FILES", 'F'}});
    installation.write_data("FILES", {{entry, "new"}});
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    const auto locale = generated_locale("ja_JP", "EUC-JP");
    options.environment.insert(options.environment.end(), locale.begin(), locale.end());
    options.utf8 = false;  // each byte a cell: a two-column form would show as two
#ifdef TOPIC_EXPORT_SANITIZED
    options.environment.push_back("LSAN_OPTIONS=suppressions=" TOPIC_EXPORT_SOURCE_DIR
                                  "/testing/posix/lsan-glibc-locpath.supp");
#endif
    TerminalEmulator terminal(options);
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
    EXPECT_NE(terminal.screen_text().find("File          ??ABCD??.ZIP   exported\n"),
              std::string::npos)
        << terminal.screen_text();
    EXPECT_EQ(c1_controls_in(terminal.output()), 0u);
    EXPECT_EQ(installation.listing("FILES").substr(0, entry.size()), entry);

    // A transcript has no cells: there the glyphs are the codeset's own, whatever their width.
    UnattendedRun run;
    run.program = TOPIC_EXPORT_BINARY;
    run.working_directory = installation.start().string();
    run.environment = options.environment;  // the installation's drive and the locale
    run.input = "C:\\MORQ\nF\n";
    const UnattendedResult result = run_unattended(run);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_NE(result.output.find("File          \xA8\xA1\xA8\xA1"
                                 "ABCD\xA8\xA2\xA8\xA2.ZIP   exported\n"),
              std::string::npos)
        << result.output;
}

TEST(RealTerminals, GlyphsAndKeysFollowTheLocalesCharacterSet) {
    // An 8-bit terminal: a byte in 0x80-0x9F would be a C1 control there (0x90 starts a
    // device control string that swallows everything after it).
    const std::string entry =
        "\xCD\xCD\x9A"
        "BER\xCD\xCD.ZIP";  // ══ÜBER══.ZIP
    struct Case {
        std::vector<std::string> locale;
        std::string_view entry_shown;
        std::string_view echo_of_typed_u_umlaut;  // Ü typed as Latin-1 0xDC
    };
    for (const auto& [locale, entry_shown, echo] : std::vector<Case>{
             {latin1_locale(),
              "??\xDC"
              "BER??.ZIP",
              "\xDC"},
             {{"LC_ALL=C"}, "???BER??.ZIP", " "},  // no such character there: a NUL
         }) {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics({{"FILES", 'F'}});
        installation.write_data("FILES", {{entry, "new"}});
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        options.environment.insert(options.environment.end(), locale.begin(), locale.end());
        options.utf8 = false;
#ifdef TOPIC_EXPORT_SANITIZED
        options.environment.push_back("LSAN_OPTIONS=suppressions=" TOPIC_EXPORT_SOURCE_DIR
                                      "/testing/posix/lsan-glibc-locpath.supp");
#endif
        TerminalEmulator terminal(options);
        ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ",
                                     "\xDC\x7F"
                                     "F"));
        ASSERT_EQ(terminal.wait_for_exit(), 0) << locale.back();
        const std::string output = terminal.output();
        const std::string text = without_sequences(output);
        const std::string question_and_echo =
            std::string(second_question) + " " + std::string(echo);
        EXPECT_NE(text.find(question_and_echo), std::string::npos) << locale.back();
        EXPECT_NE(output.find(entry_shown), std::string::npos) << locale.back();
        EXPECT_EQ(c1_controls_in(output), 0u) << locale.back();
        if (locale.back() == "LC_ALL=C") {
            EXPECT_TRUE(std::ranges::none_of(output, [](char c) { return c & 0x80; }));
        }
        EXPECT_EQ(installation.listing("FILES").substr(0, entry.size()), entry);
    }
}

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

TEST(RealTerminals, TheScreenFollowsAResizeAtTheQuestionAndDuringTheExport) {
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

}  // namespace
}  // namespace topic_export::testing
