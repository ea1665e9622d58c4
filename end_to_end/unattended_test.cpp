// The built programs without a controlling terminal, as cron, a systemd service or a container
// run them: the replies come from standard input and the screen goes to standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "testing/posix/installation.hpp"
#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"
#include "testing/posix/shell.hpp"
#include "testing/posix/temporary_directory.hpp"
#include "testing/posix/terminal_emulator.hpp"
#include "testing/posix/unattended_run.hpp"
#include "testing/reports.hpp"
#include "tools/installation_writer.hpp"

namespace topic_export::testing {
namespace {

constexpr std::string_view transcript_of_three_entries =
    "Path to MORQ Directory? C:\\MORQ\n"
    "\n"
    "Select Database Topic letter (i.e. F for Files)? F\n"
    "FILES    opened for input\n"
    "Number of records is  3\n"
    "File          README.TXT     exported\n"
    "File          PKZ204G.EXE    exported\n"
    "File          TELIX.ZIP      exported\n"
    "File Closed\n";

UnattendedRun run_in(const TestInstallation& installation, const std::string& program,
                     std::string input) {
    UnattendedRun run;
    run.program = program;
    run.working_directory = installation.start().string();
    run.environment = installation.environment();
    run.input = std::move(input);
    return run;
}

// Every file of the installation with its bytes.
std::map<std::string, std::string> files_of(const TestInstallation& installation) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(installation.root())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST(Unattended, ExportsFromAHereDocumentWithTheTranscriptOnStandardOutput) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    // The shell runs the program as a nightly event's script does.
    UnattendedRun run = run_in(installation, "/bin/sh", "");
    run.arguments = {"-c", "\"$0\" <<'EOF'\nC:\\MORQ\nF\nEOF", TOPIC_EXPORT_BINARY};
    const UnattendedResult result = run_unattended(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, transcript_of_three_entries);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

TEST(Unattended, AFailureIsReportedOnStandardOutputAndInTheExitStatus) {
    for (const std::string program : {TOPIC_EXPORT_BINARY, TOPIC_EXPORT_386_BINARY}) {
        TestInstallation installation;
        const UnattendedResult result =
            run_unattended(run_in(installation, program, "C:\\MISSING\nF\n"));
        EXPECT_EQ(result.status, 76) << program;
        EXPECT_EQ(result.output, std::string("Path to MORQ Directory? C:\\MISSING\n"
                                             "\n"
                                             "Select Database Topic letter (i.e. F for Files)? F\n"
                                             "\n") +
                                     report_at(76, Step::open_paths_file) + "\n")
            << program;
    }
}

TEST(Unattended, InputThatEndsBeforeAReplyEndsTheRunWithStatusTwo) {
    struct Case {
        std::string input;
        std::string_view prompt;
    };
    for (const auto& [input, prompt] : std::vector<Case>{
             {"C:\\MORQ\n", "Select Database Topic letter (i.e. F for Files)? "},
             {"", "Path to MORQ Directory? "},
         }) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        const auto before = files_of(installation);
        const UnattendedResult result =
            run_unattended(run_in(installation, TOPIC_EXPORT_BINARY, input));
        EXPECT_EQ(result.status, 2) << input;
        EXPECT_EQ(result.error, "topic-export: standard input ended before the reply to \"" +
                                    std::string(prompt) + "\"\n")
            << input;
        EXPECT_EQ(files_of(installation), before) << input;  // nothing created or changed
    }
}

// A replies file as editors save it: the last line without its line end (Notepad, a here
// string cut short) is a reply all the same, in every encoding the file may have.
TEST(Unattended, ALastReplyWithoutItsLineEndIsAReply) {
    // ASCII text as UTF-16 with its byte-order mark.
    const auto utf16 = [](std::string_view text, bool little) {
        std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
        for (const char c : text) {
            bytes += little ? std::string{c, '\0'} : std::string{'\0', c};
        }
        return bytes;
    };
    const std::string utf16le = utf16("C:\\MORQ\r\nF", true);
    const std::string utf16be = utf16("C:\\MORQ\r\nF", false);
    for (const std::string& input : {std::string("C:\\MORQ\nF"), std::string("C:\\MORQ\r\nF"),
                                     std::string("\xEF\xBB\xBF"
                                                 "C:\\MORQ\r\nF"),
                                     utf16le, utf16be}) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        const UnattendedResult result =
            run_unattended(run_in(installation, TOPIC_EXPORT_BINARY, input));
        EXPECT_EQ(result.status, 0) << input;
        EXPECT_EQ(result.output, transcript_of_three_entries) << input;
        EXPECT_EQ(result.error, "") << input;
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing()) << input;
    }
}

// An empty line is the empty reply, as Enter alone at the question: no topic matches it.
TEST(Unattended, AnEmptyReplyLineIsTheEmptyReply) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    const UnattendedResult result =
        run_unattended(run_in(installation, TOPIC_EXPORT_BINARY, "C:\\MORQ\n\n"));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              "Path to MORQ Directory? C:\\MORQ\n"
              "\n"
              "Select Database Topic letter (i.e. F for Files)?\n");
    EXPECT_EQ(result.error, "");
    EXPECT_FALSE(installation.has_listing("FILES"));
}

TEST(Unattended, RepliesAreEditedAsTyped) {
    struct Case {
        std::string input;
        std::string first_row;  // the first question's row as the transcript shows it
    };
    const std::string long_tail(300, 'x');
    for (const auto& [input, first_row] : std::vector<Case>{
             {"C:\\MORQ\r\nF\r\n", "Path to MORQ Directory? C:\\MORQ"},
             {"C:\\MORQ\rF\r", "Path to MORQ Directory? C:\\MORQ"},
             {"C:\\XY\x08\x7FMORQ\nQ\x1b"
              "F\n",
              "Path to MORQ Directory? C:\\MORQ"},
             {"WRONG\x1b"
              "C:\\MORQ\nF\n",
              "Path to MORQ Directory? C:\\MORQ"},
         }) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        const UnattendedResult result =
            run_unattended(run_in(installation, TOPIC_EXPORT_BINARY, input));
        EXPECT_EQ(result.status, 0) << input;
        EXPECT_EQ(result.output.substr(0, result.output.find('\n')), first_row) << input;
        EXPECT_EQ(result.output.substr(result.output.find('\n')),
                  std::string(transcript_of_three_entries)
                      .substr(std::string(transcript_of_three_entries).find('\n')))
            << input;
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing()) << input;
    }
}

TEST(Unattended, AReplyKeepsItsFirst255BytesAndWrapsAsOnTheScreen) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    // The value ends at the comma; the bytes after the 255th are dropped as typed keys are.
    const std::string reply = "C:\\MORQ," + std::string(300, 'x');
    const UnattendedResult result =
        run_unattended(run_in(installation, TOPIC_EXPORT_BINARY, reply + "\nF\n"));
    EXPECT_EQ(result.status, 0);
    const std::string shown = "Path to MORQ Directory? " + reply.substr(0, 255);
    std::string rows;
    for (std::size_t at = 0; at < shown.size(); at += 80) rows += shown.substr(at, 80) + "\n";
    EXPECT_EQ(result.output.substr(0, rows.size()), rows);
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

TEST(Unattended, EachRowIsWrittenOnceTheConsoleHasPassedIt) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    UnattendedRun run = run_in(installation, TOPIC_EXPORT_BINARY, "C:\\MORQ\n");
    run.keep_input_open = true;  // the second reply never comes
    const UnattendedResult result = run_unattended(run, std::chrono::milliseconds(500));
    EXPECT_EQ(result.status, std::nullopt);
    // The question being answered is not written yet: its row may still change.
    EXPECT_EQ(result.output, "Path to MORQ Directory? C:\\MORQ\n\n");
}

TEST(Unattended, MoreThanAScreenOfRowsIsWrittenWholeUpToTheLastRow) {
    // 40 entries scroll the screen; a second topic then fails, so the report is the last row.
    std::vector<TestEntry> entries;
    std::string exported;
    for (int n = 1; n <= 40; ++n) {
        const std::string name = "FILE" + std::to_string(n) + ".ZIP";
        entries.push_back({name, "entry"});
        exported += "File          " + name + std::string(15 - name.size(), ' ') + "exported\n";
    }
    for (const bool fails : {false, true}) {
        TestInstallation installation;
        installation.write_paths();
        std::vector<std::pair<std::string, char>> topics{{"LONG", 'F'}};
        if (fails) topics.emplace_back("A:B", 'F');
        installation.write_topics(topics);
        installation.write_data("LONG", entries);
        const UnattendedResult result =
            run_unattended(run_in(installation, TOPIC_EXPORT_BINARY, "C:\\MORQ\nF\n"));
        EXPECT_EQ(result.status, fails ? std::optional<int>(64) : std::optional<int>(0));
        EXPECT_EQ(result.output,
                  std::string("Path to MORQ Directory? C:\\MORQ\n"
                              "\n"
                              "Select Database Topic letter (i.e. F for Files)? F\n"
                              "LONG     opened for input\n"
                              "Number of records is  40\n") +
                      exported + "File Closed\n" +
                      (fails ? std::string("\n") + report_at(64, Step::open_data_file) + "\n" : ""))
            << (fails ? "with a failure at the end" : "to the normal end");
    }
}

TEST(Unattended, HelpAndVersionAnswerWithoutATerminal) {
    TestInstallation installation;
    for (const std::string argument : {"--help", "--version"}) {
        UnattendedRun run = run_in(installation, TOPIC_EXPORT_386_BINARY, "");
        run.arguments = {argument};
        const UnattendedResult result = run_unattended(run);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.output.starts_with(
            argument == "--help" ? "Usage: topic-export-386 [OPTION]...\n" : "topic-export-386 "))
            << result.output;
        // The whole documentation is the manual page here.
        if (argument == "--help") {
            EXPECT_TRUE(result.output.ends_with("\nSee topic-export-386(1).\n")) << result.output;
        }
        EXPECT_EQ(result.error, "");
    }
}

// --directory DIR: the program enters the start folder itself, as make -C does; one it cannot
// enter is the run's own failure report at its first step, with its number as the status.
TEST(Unattended, TheDirectoryOptionIsTheStartFolder) {
    for (const std::string program : {TOPIC_EXPORT_BINARY, TOPIC_EXPORT_386_BINARY}) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        UnattendedRun run = run_in(installation, program, "C:\\MORQ\nF\n");
        run.working_directory = installation.root().string();
        run.arguments = {"--directory", installation.start().string()};
        const UnattendedResult entered = run_unattended(run);
        EXPECT_EQ(entered.status, 0) << program;
        EXPECT_EQ(entered.output, transcript_of_three_entries) << program;
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing()) << program;

        run.arguments = {"--directory=" + (installation.root() / "MISSING").string()};
        const UnattendedResult missing = run_unattended(run);
        EXPECT_EQ(missing.status, 76) << program;
        EXPECT_EQ(missing.output, "\nError 76 at pgm-ctr: 243\n") << program;
        EXPECT_EQ(missing.error, "") << program;
    }
}

// Under systemd the journal reads a line's priority from its start: the failure report and the
// line on standard error stand at err ("<3>"), the transcript at the journal's default.
TEST(Unattended, OnTheJournalTheFailureReportIsAnError) {
    TestInstallation installation;
    UnattendedRun run = run_in(installation, TOPIC_EXPORT_BINARY, "C:\\MISSING\nF\n");
    run.journal_stream = 1;
    const UnattendedResult failed = run_unattended(run);
    EXPECT_EQ(failed.status, 76);
    EXPECT_EQ(failed.output,
              "Path to MORQ Directory? C:\\MISSING\n"
              "\n"
              "Select Database Topic letter (i.e. F for Files)? F\n"
              "\n"
              "<3>Error 76 at pgm-ctr: 363\n");
    run.input = "C:\\MORQ\n";
    run.journal_stream = 2;
    const UnattendedResult ended = run_unattended(run);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.error, "<3>topic-export: standard input ended before the reply to \"" +
                               std::string(second_question) + " \"\n");
    EXPECT_EQ(ended.output.find("<3>"), std::string::npos);
    // A refusal of two lines: each at err.
    run.arguments = {"--bogus"};
    const UnattendedResult refused = run_unattended(run);
    EXPECT_EQ(refused.status, 125);
    EXPECT_EQ(refused.error,
              "<3>topic-export: unrecognized option '--bogus'\n"
              "<3>Try 'topic-export --help' for more information.\n");
}

// The sample tool takes its options as the program does: --help is its usage, an unknown
// option a refusal; neither makes an installation.
TEST(Unattended, TheSampleToolKnowsItsOptions) {
    const TemporaryDirectory directory;
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string_view output_start;
        std::string error;
    };
    const std::string usage = "usage: make-sample-installation DIRECTORY\n";
    for (const Case& test : std::vector<Case>{
             {{"--help"}, 0, "usage: make-sample-installation DIRECTORY\nWrites", ""},
             {{"--bogus"},
              2,
              "",
              "make-sample-installation: unrecognized option '--bogus'\n" + usage},
             {{}, 2, "", usage},
         }) {
        UnattendedRun run;
        run.program = MAKE_SAMPLE_INSTALLATION_BINARY;
        run.arguments = test.arguments;
        run.working_directory = directory.path().string();
        const UnattendedResult result = run_unattended(run);
        const std::string named = test.arguments.empty() ? "nothing" : test.arguments.front();
        EXPECT_EQ(result.status, test.status) << named;
        EXPECT_TRUE(result.output.starts_with(test.output_start)) << named << result.output;
        EXPECT_EQ(result.error, test.error) << named;
        EXPECT_TRUE(std::filesystem::is_empty(directory.path())) << named;
    }
}

// The documented examples for nightly events with the example paths made this installation's.
std::string made_local(std::string text, const TestInstallation& installation) {
    const std::pair<std::string, std::string> local[] = {
        {"/srv/morq/BBS", installation.start().string()},
        {"/srv/morq", installation.root().string()},
        {TOPIC_EXPORT_INSTALLED_PROGRAM, TOPIC_EXPORT_BINARY},
    };
    for (const auto& [example, here] : local) {
        for (std::size_t at = text.find(example); at != std::string::npos;
             at = text.find(example, at + here.size())) {
            text.replace(at, example.size(), here);
        }
    }
    return text;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string documented(const std::string& name) {
    return read_text(std::filesystem::path(TOPIC_EXPORT_BUILD_DIR) / "doc" / "nightly" / name);
}

// An example of the sources that the package installs as it stands.
std::filesystem::path example(const std::string& name) {
    return std::filesystem::path(TOPIC_EXPORT_SOURCE_DIR) / "doc" / "nightly" / name;
}

// A reply copied from the log works: the replies are read in the character set the transcript
// is written in; under the C locale a byte above 127 is the code page 437 byte it is.
TEST(Unattended, RepliesAreReadInTheLocalesCharacterSet) {
    struct Case {
        std::vector<std::string> locale;
        std::string letter;  // the second reply as the locale writes it
        std::string topic;   // the topic it selects
    };
    std::vector<std::string> latin1 = latin1_locale();
    const std::vector<Case> cases{
        {{"LC_ALL=C.UTF-8"}, "\xC3\x9C", "UEBER"},   // Ü
        {{"LC_ALL=C.UTF-8"}, "\xC3\xA4", "UMLAUT"},  // ä, upper-cased to Ä
        {latin1, "\xE4", "UMLAUT"},
        {{"LC_ALL=C"}, "\x9A", "UEBER"},
    };
    for (const auto& test : cases) {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics({{"UMLAUT", '\x8E'}, {"UEBER", '\x9A'}});
        installation.write_data("UMLAUT", three_entries());
        installation.write_data("UEBER", three_entries());
        UnattendedRun run =
            run_in(installation, TOPIC_EXPORT_BINARY, "C:\\MORQ\n" + test.letter + "\n");
        run.environment.insert(run.environment.end(), test.locale.begin(), test.locale.end());
        const UnattendedResult result = run_unattended(run);
        EXPECT_EQ(result.status, 0) << test.locale.back() << result.error;
        EXPECT_TRUE(installation.has_listing(test.topic)) << test.locale.back() << test.topic;
        if (test.locale.back() != "LC_ALL=C") {
            // The reply stands in the log as it was given.
            EXPECT_NE(result.output.find("(i.e. F for Files)? " + test.letter + "\n"),
                      std::string::npos)
                << test.locale.back() << "\n"
                << result.output;
        }
    }
}

TEST(Unattended, ASeekableInputIsLeftJustAfterTheReplies) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    std::ofstream(installation.start() / "replies.txt") << "C:\\MORQ\nF\nthe line after\n";
    UnattendedRun run = run_in(installation, "/bin/sh", "");
    run.arguments = {"-c", "{ \"$0\" >/dev/null; cat; } <replies.txt", TOPIC_EXPORT_BINARY};
    const UnattendedResult result = run_unattended(run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "the line after\n");
    EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
}

TEST(Unattended, AnInputThatCannotBeReadIsReportedWithItsError) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    UnattendedRun run = run_in(installation, "/bin/sh", "");
    run.arguments = {"-c", "\"$0\" </", TOPIC_EXPORT_BINARY};
    const UnattendedResult result = run_unattended(run);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error,
              "topic-export: standard input could not be read before the reply to \"Path to MORQ "
              "Directory? \": Is a directory\n");
}

// A directory that begins with a device word names a device: nothing can be read from it.
TEST(Unattended, EveryDeviceWordBehavesAsTheOthers) {
    for (const std::string program : {TOPIC_EXPORT_BINARY, TOPIC_EXPORT_386_BINARY}) {
        std::optional<UnattendedResult> null_device;
        for (const std::string word :
             {"NULL:", "KYBD:", "SCRN:", "CONS:", "LPT1:", "LPT2:", "LPT3:"}) {
            TestInstallation installation;
            const UnattendedResult result =
                run_unattended(run_in(installation, program, word + "\nF\n"));
            EXPECT_EQ(result.status, 54) << program << " " << word;
            if (!null_device) {
                null_device = result;
                if (program == TOPIC_EXPORT_BINARY) {
                    EXPECT_TRUE(
                        result.output.ends_with(report_at(54, Step::read_paths_record) + "\n"))
                        << result.output;
                }
                continue;
            }
            const std::string shown = result.output.substr(result.output.find('\n'));
            EXPECT_EQ(shown, null_device->output.substr(null_device->output.find('\n')))
                << program << " " << word;
        }
    }
}

// A topic of 32,767 entries: far more transcript than a pipe holds.
void write_largest_topic(TestInstallation& installation) {
    installation.write_paths();
    installation.write_topics({{"LONG", 'F'}});
    installation.write_data("LONG", std::vector<TestEntry>(32'767, {"NAME.ZIP", "many"}));
}

constexpr std::size_t largest_listing_size = 82u * 32'767;

TEST(Unattended, ClosedStandardDescriptorsCountAsAnEndedInputAndNoOutput) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    UnattendedRun run = run_in(installation, "/bin/sh", "");
    run.arguments = {"-c", "\"$0\" <&-", TOPIC_EXPORT_BINARY};
    UnattendedResult result = run_unattended(run);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.output, "Path to MORQ Directory?\n");
    EXPECT_NE(result.error.find("standard input ended before the reply"), std::string::npos)
        << result.error;

    run.arguments = {"-c", "\"$0\" >&-", TOPIC_EXPORT_BINARY};
    run.input = "C:\\MORQ\nF\n";
    result = run_unattended(run);
    EXPECT_EQ(result.status, 244);
    EXPECT_EQ(result.error, "Error 244\n");
    EXPECT_FALSE(installation.has_listing("FILES"));
}

TEST(Unattended, ATranscriptThatCannotBeWrittenIsReportedAfterTheWholeListing) {
    struct Case {
        std::string shell_line;
        std::string error;
    };
    const std::vector<Case> cases{
        {"\"$0\" >/dev/full", "No space left on device"},
        // A log reader that is gone, where the caller ignores SIGPIPE: every write fails.
        {"trap '' PIPE; \"$0\" | head -c 100 >/dev/null", "Broken pipe"},
    };
    for (const auto& test : cases) {
        TestInstallation installation;
        write_largest_topic(installation);
        UnattendedRun run = run_in(installation, "/bin/sh", "C:\\MORQ\nF\n");
        run.arguments = {"-c", test.shell_line + "; echo \"status $?\" >&2", TOPIC_EXPORT_BINARY};
        if (test.shell_line.find('|') != std::string::npos) {
            run.arguments[1] =
                "trap '' PIPE; { \"$0\"; echo \"status $?\" >&2; } | head -c 100 "
                ">/dev/null";
        }
        const UnattendedResult result = run_unattended(run);
        EXPECT_EQ(installation.listing("LONG").size(), largest_listing_size) << test.shell_line;
        EXPECT_EQ(result.error,
                  "topic-export: the screen's transcript could not be written to "
                  "standard output: " +
                      test.error + "\nstatus 1\n")
            << test.shell_line;
    }
}

TEST(Unattended, ARunThatASignalEndsSaysSoAndHowFarTheListingGot) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) {
        TestInstallation installation;
        write_largest_topic(installation);
        tools::write_file(installation.start() / "LONG.BBS", "last night\r\n");
        UnattendedRun run = run_in(installation, TOPIC_EXPORT_BINARY, "C:\\MORQ\nF\n");
        // The log is not read: the program waits on its full pipe in the middle of the export.
        run.hold_output_until = [&] { return !installation.leftovers().empty(); };
        run.signals_when_held = {signal};
        const UnattendedResult result = run_unattended(run);
        EXPECT_EQ(result.status, 128 + signal);
        const std::regex report(
            "topic-export: ended by SIG[A-Z]+ while exporting LONG: ([0-9]+) of 32767 listing "
            "lines written\n");
        std::smatch found;
        ASSERT_TRUE(std::regex_match(result.error, found, report)) << result.error;
        const std::size_t lines = std::stoul(found[1]);
        EXPECT_GT(lines, 0u);
        EXPECT_LT(lines, 32'767u);
        // The lines written went to the new file beside the listing, which goes: last night's
        // listing stays whole.
        EXPECT_EQ(installation.listing("LONG"), "last night\r\n") << signal;
        EXPECT_TRUE(installation.leftovers().empty()) << signal;
    }
}

// A log that is read slowly: the program waits for room in the full pipe and writes on, also
// when a stop and a continue come while it waits, and where the parent left the pipe
// non-blocking; the whole transcript, and 0.
TEST(Unattended, AFullStandardOutputIsWaitedForAndWrittenWhole) {
    struct Case {
        std::vector<int> signals;
        bool non_blocking;
    };
    for (const Case& test :
         {Case{{SIGTSTP, SIGCONT}, false}, Case{{}, true}, Case{{SIGTSTP, SIGCONT}, true}}) {
        SCOPED_TRACE(std::to_string(test.signals.size()) +
                     (test.non_blocking ? " non-blocking" : ""));
        TestInstallation installation;
        write_largest_topic(installation);
        UnattendedRun run = run_in(installation, TOPIC_EXPORT_BINARY, "C:\\MORQ\nF\n");
        run.hold_output_until = [&] { return !installation.written("LONG").empty(); };
        run.signals_when_held = test.signals;
        run.output_non_blocking = test.non_blocking;
        const UnattendedResult result = run_unattended(run);
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(count_of(result.output, " exported\n"), 32'767u);
        EXPECT_TRUE(result.output.ends_with("File Closed\n")) << result.output.substr(0, 200);
        EXPECT_EQ(installation.listing("LONG").size(), largest_listing_size);
    }
}

// An option the program does not know: its own refusal and the way to help, one line each, and
// nothing of the option parser's own words beside them.
TEST(Unattended, AnUnknownOptionIsRefusedInTwoLinesWithStatus125) {
    for (const std::string option : {"--bogus", "-Q"}) {
        UnattendedRun run;
        run.program = TOPIC_EXPORT_BINARY;
        run.arguments = {option};
        const UnattendedResult result = run_unattended(run);
        EXPECT_EQ(result.status, 125);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.error, "topic-export: " +
                                    std::string(option == "-Q" ? "invalid option -- 'Q'"
                                                               : "unrecognized option '--bogus'") +
                                    "\nTry 'topic-export --help' for more information.\n");
    }
}

// A signal while an entry's line waits to be written to a listing that is a pipe nobody reads:
// the report counts the whole lines written, never the one cut short.
TEST(Unattended, ASignalWhileALineIsWrittenCountsTheWholeLines) {
    TestInstallation installation;
    write_long_topic(installation, 2000);
    const auto listing = installation.start() / "LONG.BBS";
    ASSERT_EQ(mkfifo(listing.c_str(), 0600), 0);
    const int reader = open(listing.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    UnattendedRun run = run_in(installation, TOPIC_EXPORT_BINARY, "C:\\MORQ\nF\n");
    run.hold_output_until = [&] {
        int waiting = 0;
        return ioctl(reader, FIONREAD, &waiting) == 0 && waiting > 60'000;
    };
    run.signals_when_held = {SIGTERM};
    const UnattendedResult result = run_unattended(run);
    std::string written;
    char chunk[65536];
    for (ssize_t got = 0; (got = read(reader, chunk, sizeof chunk)) > 0;) {
        written.append(chunk, static_cast<std::size_t>(got));
    }
    close(reader);
    EXPECT_EQ(result.status, 128 + SIGTERM);
    const std::regex report(
        "topic-export: ended by SIGTERM while exporting LONG: ([0-9]+) of 2000 listing lines "
        "written\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_match(result.error, found, report)) << result.error;
    EXPECT_EQ(std::stoul(found[1]), written.size() / 82) << written.size() << " bytes written";
}

// The answers as options: with both, no standard input is read (it may stay open) and the run is
// the piped answers' run, transcript, listing and status alike; a wrong installation fails with
// the piped answer's number at its location. With one, the other question reads standard input.
TEST(AnswersAsOptions, AreTheRunOfThePipedAnswers) {
    TestInstallation piped_installation;
    piped_installation.write_three_entry_topic();
    const UnattendedResult piped =
        run_unattended(run_in(piped_installation, TOPIC_EXPORT_BINARY, "C:\\MORQ\nF\n"));
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
    };
    for (const Case& test :
         {Case{{"--installation=C:\\MORQ", "--topic=F"}, ""},
          Case{{"-i", "C:\\MORQ", "-t", "F"}, ""}, Case{{"--installation", "C:\\MORQ"}, "F\n"},
          Case{{"-t", "F"}, "C:\\MORQ\n"}}) {
        SCOPED_TRACE(test.arguments.front());
        TestInstallation installation;
        installation.write_three_entry_topic();
        UnattendedRun run = run_in(installation, TOPIC_EXPORT_BINARY, test.input);
        run.arguments = test.arguments;
        run.keep_input_open = test.input.empty();  // both answers: the input is never read
        const UnattendedResult result = run_unattended(run);
        EXPECT_EQ(result.status, 0) << result.error;
        EXPECT_EQ(result.output, piped.output);
        EXPECT_EQ(result.output, transcript_of_three_entries);
        EXPECT_EQ(installation.listing("FILES"), piped_installation.listing("FILES"));
    }
    for (const std::string program : {TOPIC_EXPORT_BINARY, TOPIC_EXPORT_386_BINARY}) {
        TestInstallation installation;
        UnattendedRun run = run_in(installation, program, "");
        run.arguments = {"-i", "C:\\MISSING", "-t", "F"};
        const UnattendedResult option = run_unattended(run);
        const UnattendedResult answered =
            run_unattended(run_in(installation, program, "C:\\MISSING\nF\n"));
        EXPECT_EQ(option.status, 76);
        EXPECT_EQ(option.output, answered.output);
        EXPECT_TRUE(option.output.ends_with("Error 76 at pgm-ctr: 363\n")) << option.output;
    }
}

// The sample installation's topics, one line each in the file's order, a topic without its
// records file among them; nothing written, 0.
TEST(AnswersAsOptions, TheSampleInstallationsTopicsAreListed) {
    TestInstallation installation;
    UnattendedRun sample;
    sample.program = MAKE_SAMPLE_INSTALLATION_BINARY;
    sample.arguments = {installation.morq().string()};
    sample.environment = installation.environment();
    ASSERT_EQ(run_unattended(sample).status, 0);
    const auto before = files_of(installation);
    UnattendedRun run = run_in(installation, TOPIC_EXPORT_BINARY, "");
    run.arguments = {"--list-topics", "--installation=C:\\MORQ"};
    const UnattendedResult result = run_unattended(run);
    EXPECT_EQ(result.status, 0) << result.error;
    const std::string start = "C:\\" + installation.start().filename().string() + "\\";
    EXPECT_EQ(result.output,
              "Path to MORQ Directory? C:\\MORQ\n"
              "\n"
              "F  FILES     5 entries               " +
                  start +
                  "FILES.BBS\n"
                  "M  MSGS      1 entry                 " +
                  start +
                  "MSGS.BBS\n"
                  "F  UPLOADS   2 entries               " +
                  start +
                  "UPLOADS.BBS\n"
                  "d  DOORS     1 entry                 " +
                  start +
                  "DOORS.BBS\n"
                  "A  ARCHIVE   no records file         " +
                  start + "ARCHIVE.BBS\n");
    EXPECT_EQ(files_of(installation), before);
}

// A dry run touches no file: every byte and every modification time stays, no listing appears,
// and it names the listings a run would write.
TEST(AnswersAsOptions, ADryRunTouchesNoFile) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    std::ofstream(installation.start() / "FILES.BBS") << "last night\r\n";
    const auto listing_time = std::filesystem::last_write_time(installation.start() / "FILES.BBS");
    const auto before = files_of(installation);
    UnattendedRun run = run_in(installation, TOPIC_EXPORT_BINARY, "C:\\MORQ\nF\n");
    run.arguments = {"--dry-run"};
    const UnattendedResult result = run_unattended(run);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_NE(result.output.find("Would write C:\\START\\FILES.BBS: 3 lines, in place of the "
                                 "listing there now\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(files_of(installation), before);
    EXPECT_EQ(std::filesystem::last_write_time(installation.start() / "FILES.BBS"), listing_time);
}

TEST(Unattended, HelpAndVersionReportAnOutputTheyCannotWrite) {
    for (const std::string line : {"\"$0\" --help >/dev/full", "\"$0\" --version >&-"}) {
        UnattendedRun run;
        run.program = "/bin/sh";
        run.arguments = {"-c", line, TOPIC_EXPORT_BINARY};
        const UnattendedResult result = run_unattended(run);
        EXPECT_EQ(result.status, 1) << line;
        EXPECT_TRUE(result.error.starts_with("topic-export: standard output: ")) << result.error;
    }
}

// The documented crontab line's command, and a run of it as cron runs it: by sh, as the account
// that owns the installation (nobody, when the tests run as root), in cron's environment (HOME
// from the account, PATH /usr/bin:/bin, nothing else).
UnattendedRun cron_run_of_the_documented_line(TestInstallation& installation) {
    std::istringstream lines(documented("crontab"));
    std::string entry;
    while (std::getline(lines, entry) && (entry.empty() || entry.starts_with('#'))) {
    }
    std::istringstream fields(entry);
    std::string field;
    for (int time_field = 0; time_field < 5; ++time_field) fields >> field;
    std::string command;
    std::getline(fields, command);
    command = made_local(command, installation);
    UnattendedRun run;
    run.program = "/bin/sh";
    run.environment = {"PATH=/usr/bin:/bin", "SHELL=/bin/sh"};
    if (geteuid() == 0) {
        // The account's own installation, and a copy of the program it may run.
        std::filesystem::permissions(installation.root(), std::filesystem::perms(0755));
        for (const auto& file :
             std::filesystem::recursive_directory_iterator(installation.root())) {
            EXPECT_EQ(lchown(file.path().c_str(), nobody, nobody), 0);
        }
        EXPECT_EQ(lchown(installation.root().c_str(), nobody, nobody), 0);
        const std::string program = reachable_by_anyone(TOPIC_EXPORT_BINARY);
        for (std::size_t at; (at = command.find(TOPIC_EXPORT_BINARY)) != std::string::npos;) {
            command.replace(at, std::string_view(TOPIC_EXPORT_BINARY).size(), program);
        }
        run.user = nobody;
        run.environment.push_back("HOME=/nonexistent");  // nobody's, where nothing may be written
        run.environment.push_back("LOGNAME=nobody");
    } else {
        run.user = geteuid();
        run.environment.push_back("HOME=/");  // the package's account has / for a home
    }
    run.arguments = {"-c", command};
    return run;
}

// A good night mails nothing and leaves the transcript in the log; a failure mails its report.
TEST(NightlyEvents, TheCrontabLineExportsAndPrintsOnlyAFailuresReport) {
    for (const bool installed : {true, false}) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        if (!installed) std::filesystem::remove_all(installation.morq());
        const UnattendedResult result =
            run_unattended(cron_run_of_the_documented_line(installation));
        EXPECT_EQ(result.status, 0) << installed << result.error;
        EXPECT_EQ(result.error, "");
        // What cron mails: nothing after a good night, the report after a failure.
        EXPECT_EQ(result.output, installed ? "" : report_at(76, Step::open_paths_file) + "\n");
        if (installed) {
            EXPECT_EQ(read_text(installation.root() / "topic-export.log"),
                      transcript_of_three_entries);
            EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
        }
    }
}

// A start directory that is not there is the program's own report, which cron mails.
TEST(NightlyEvents, TheCrontabLineWithAMissingStartDirectoryReportsOnlyThat) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    std::filesystem::remove_all(installation.start());
    const UnattendedResult result = run_unattended(cron_run_of_the_documented_line(installation));
    EXPECT_EQ(result.status, 0);  // cron's line ends well: the report is what it mails
    EXPECT_EQ(result.output, "Error 76 at pgm-ctr: 243\n");
}

// The template service of an instance as systemd runs it, its files in `etc`: the program
// itself from ExecStart= (no shell), %i the instance, the journal on standard error.
UnattendedRun service_run(const TestInstallation& installation, const TemporaryDirectory& etc) {
    std::string unit = made_local(documented("topic-export@.service"), installation);
    for (std::size_t at; (at = unit.find("%i")) != std::string::npos;) unit.replace(at, 2, "morq");
    for (std::size_t at; (at = unit.find("/etc/topic-export/")) != std::string::npos;) {
        unit.replace(at, 18, etc.path().string() + "/");
    }
    std::istringstream lines(unit);
    UnattendedRun run;
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("ExecStart=")) continue;
        std::istringstream words(line.substr(10));
        words >> run.program;
        for (std::string word; words >> word;) run.arguments.push_back(word);
    }
    run.working_directory = "/";  // systemd's, for a service without WorkingDirectory=
    run.journal_stream = 2;
    return run;
}

// The template service runs the program itself with its settings and replies; a missing
// installation ends with the failure number; a settings file that carries the two answers needs
// no replies file; a missing settings or replies file ends the run at once with its own status
// (3, 4) and one line at err naming the file.
TEST(NightlyEvents, TheServiceRunsWithItsFilesAndFailsWithTheirOwnStatus) {
    struct Case {
        const char* what;
        bool installed;
        bool settings;
        bool replies;
        bool answers_in_settings;
        int status;
        std::string error;  // the start of standard error
    };
    for (const Case& test : {Case{"installed", true, true, true, false, 0, ""},
                             Case{"no installation", false, true, true, false, 76, ""},
                             Case{"the answers in the settings", true, true, false, true, 0, ""},
                             Case{"no settings", true, false, true, false, 3, "morq.conf: "},
                             Case{"no replies", true, true, false, false, 4, "morq.replies: "}}) {
        SCOPED_TRACE(test.what);
        TestInstallation installation;
        installation.write_three_entry_topic();
        if (!test.installed) std::filesystem::remove_all(installation.morq());
        const TemporaryDirectory etc;
        if (test.replies) {
            std::filesystem::copy_file(example("example.replies"), etc.path() / "morq.replies");
        }
        if (test.settings) {
            std::ofstream(etc.path() / "morq.conf")
                << made_local(read_text(example("example.conf")), installation)
                << (test.answers_in_settings
                        ? "TOPIC_EXPORT_INSTALLATION=C:/MORQ\nTOPIC_EXPORT_TOPIC=\"F\"\n"
                        : "");
        }
        UnattendedRun run = service_run(installation, etc);
        EXPECT_EQ(run.program, TOPIC_EXPORT_BINARY);
        const UnattendedResult result = run_unattended(run);
        EXPECT_EQ(result.status, test.status) << result.error;
        if (test.status == 0) {
            EXPECT_EQ(result.error, "");
            EXPECT_EQ(installation.listing("FILES"), three_entry_listing());
            if (!test.answers_in_settings) {
                EXPECT_EQ(result.output, transcript_of_three_entries);
            }
        }
        if (!test.error.empty()) {
            const std::string file =
                (etc.path() / test.error.substr(0, test.error.size() - 2)).string();
            EXPECT_EQ(result.error, "<3>topic-export: " + file + ": No such file or directory\n");
            EXPECT_EQ(result.output, "");
            EXPECT_FALSE(installation.has_listing("FILES"));
        }
    }
}

}  // namespace
}  // namespace topic_export::testing
