/*
 * Feeds argument lists to read_command_line and compares the action, the text and the options that
 * come back. A small helper supplies the program's name, and another builds the full refusal
 * message, so the tables hold just what differs. As getopt keeps its position between calls,
 * running many cases in one process also checks that each scan starts afresh.
 */
#include "services/lifecycle/command_line.hpp"

#include <gtest/gtest.h>

#include "platform/machine.hpp"

#include <sstream>
#include <vector>

namespace topic_export {
namespace {

// Only the name of a deliverable counts on its command line.
const Deliverable deliverable{"topic-export", 0, platform::ProcessorClass::i8086, "", {}};

// Lays the words out as main receives them: the name first and a null pointer behind the last. The
// span leaves the null out, so its size is what argc would be.
CommandLine read(const std::vector<const char*>& arguments) {
    std::vector<const char*> command_line{"/usr/bin/topic-export"};
    command_line.insert(command_line.end(), arguments.begin(), arguments.end());
    command_line.push_back(nullptr);
    return read_command_line(deliverable, std::span(command_line.data(), command_line.size() - 1));
}

// Has to match the program's message byte for byte. The name in it comes from the deliverable, not
// from the path in the first word.
std::string refusal(const std::string& why) {
    return "topic-export: " + why + "\nTry 'topic-export --help' for more information.\n";
}

TEST(CommandLine, ReadsOptionsAsGnuProgramsDo) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<const char*> arguments;
        Action action;
        std::string text;  // the start of an answer, or the whole refusal
        bool unattended;
    };
    // "--version" before "--help" must give the version's text, which shows that the first one
    // wins; a usage would begin with "Usage:". "--help" before "--bogus" must be refused, which
    // shows that the scan goes on after a help. "--helpx" is longer than any option, so it is no
    // abbreviation.
    const std::vector<Case> cases{
        {{}, Action::run, "", false},
        {{"--unattended"}, Action::run, "", true},
        {{"--un"}, Action::run, "", true},
        {{"--help"}, Action::answer, "Usage: topic-export [OPTION]...\n", false},
        {{"--he"}, Action::answer, "Usage: topic-export [OPTION]...\n", false},
        {{"--version"}, Action::answer, "topic-export " TOPIC_EXPORT_VERSION "\n", false},
        {{"--vers"}, Action::answer, "topic-export " TOPIC_EXPORT_VERSION "\n", false},
        {{"--version", "--help"}, Action::answer, "topic-export ", false},
        {{"--bogus"}, Action::refuse, refusal("unrecognized option '--bogus'"), false},
        {{"--helpx"}, Action::refuse, refusal("unrecognized option '--helpx'"), false},
        {{"-x"}, Action::refuse, refusal("invalid option -- 'x'"), false},
        {{"--help=foo"},
         Action::refuse,
         refusal("option '--help' doesn't allow an argument"),
         false},
        {{"--", "--help"}, Action::refuse, refusal("extra operand '--help'"), false},
        {{"C:\\MORQ"}, Action::refuse, refusal("extra operand 'C:\\MORQ'"), false},
        {{"--help", "--bogus"}, Action::refuse, refusal("unrecognized option '--bogus'"), false},
        {{"--"}, Action::run, "", false},
    };
    for (const auto& test : cases) {
        // The refusal is the program's to write, once: getopt itself says nothing.
        ::testing::internal::CaptureStderr();
        const CommandLine read_line = read(test.arguments);
        // Ends the capture begun above. GoogleTest allows one capture of standard error at a time,
        // so each round has to finish its own before the next begins.
        const std::string said = ::testing::internal::GetCapturedStderr();
        // The first case has no arguments, and front() on an empty vector is undefined.
        const std::string shown = test.arguments.empty() ? "(none)" : test.arguments.front();
        EXPECT_EQ(said, "") << shown;
        EXPECT_EQ(read_line.action, test.action) << shown;
        // An empty expected text matches everything, so for a run the action is the real check.
        // Answers are compared by their start, refusals in full below.
        EXPECT_TRUE(read_line.text.starts_with(test.text)) << shown << ": " << read_line.text;
        if (test.action == Action::refuse) {
            EXPECT_EQ(read_line.text, test.text) << shown;
        }
        EXPECT_EQ(read_line.unattended, test.unattended) << shown;
    }
}

TEST(CommandLine, TheStartFolderIsTheDirectoryOptionsArgument) {
    struct Case {
        std::vector<const char*> arguments;
        std::optional<std::string> directory;
        std::string refusal;  // empty: a run
    };
    // "--dir" is long enough to be unique; "--d" would also fit "--dry-run". The argument may be
    // joined to the option or be the next word, and a blank inside it is kept.
    const std::vector<Case> cases{
        {{"--directory=/srv/morq/BBS"}, "/srv/morq/BBS", ""},
        {{"--directory", "/srv/a b"}, "/srv/a b", ""},
        {{"--dir", "x", "--unattended"}, "x", ""},
        {{"-C", "/srv"}, "/srv", ""},
        {{"-C/srv", "-C", "/tmp"}, "/tmp", ""},  // the last one counts
        {{}, std::nullopt, ""},
        {{"--directory"}, std::nullopt, refusal("option '--directory' requires an argument")},
        {{"-C"}, std::nullopt, refusal("option requires an argument -- 'C'")},
    };
    for (const Case& test : cases) {
        const CommandLine read_line = read(test.arguments);
        const std::string shown = test.arguments.empty() ? "(none)" : test.arguments.front();
        // A refused case is checked by its message alone; its directory entry is not compared.
        if (test.refusal.empty()) {
            EXPECT_EQ(read_line.action, CommandLine::Action::run) << shown;
            EXPECT_EQ(read_line.directory, test.directory) << shown;
        } else {
            EXPECT_EQ(read_line.text, test.refusal) << shown;
        }
    }
}

// Where the host does not take "/?" as a request for help, it is an ordinary operand, since it
// does not begin with a dash, and is refused as one.
TEST(CommandLine, SlashQuestionIsTheUsageWhereTheHostTakesItSo) {
    const CommandLine read_line = read({"/?"});
    if (platform::slash_question_asks_for_help()) {
        EXPECT_EQ(read_line.action, CommandLine::Action::answer);
        EXPECT_EQ(read_line.text, read({"--help"}).text);
    } else {
        EXPECT_EQ(read_line.text, refusal("extra operand '/?'"));
    }
}

TEST(CommandLine, HelpFitsAnEightyColumnConsole) {
    std::istringstream help(read({"--help"}).text);
    // The limit is checked on the finished text, so it also covers the notes inserted for the host
    // the test runs on. The size counts bytes, so a character of several bytes uses up more than
    // one of the 79.
    for (std::string line; std::getline(help, line);) EXPECT_LE(line.size(), 79u) << line;
}

// The statuses stand in the documentation alone; the usage points there.
TEST(CommandLine, HelpPointsToTheExitStatusesOfAnUnattendedRun) {
    const std::string help = read({"--help"}).text;
    // The expected text includes the line break, so wrapping this paragraph of the usage
    // differently means changing it here too.
    EXPECT_NE(
        help.find("and the exit status tells how the run ended: the failure number n after\n"
                  "\"Error n at pgm-ctr: p\", or one of the statuses the documentation lists.\n"),
        std::string::npos)
        << help;
    EXPECT_EQ(help.find("128 + s"), std::string::npos);
}

TEST(CommandLine, VersionHasTheGnuLines) {
    // Compared as a whole, up to the final line feed. The version comes from the same macro as in
    // the program, so a new version number needs no change here.
    EXPECT_EQ(read({"--version"}).text,
              "topic-export " TOPIC_EXPORT_VERSION
              "\n"
              "Copyright (c) 2026 the topic-export developers.\n"
              "License MIT: <https://opensource.org/license/mit>.\n"
              "This is free software: you are free to change and redistribute it.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace
}  // namespace topic_export
