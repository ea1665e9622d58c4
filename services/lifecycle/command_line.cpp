/*
 * Turns the program's argument words into one CommandLine value: a run with its options, a text to
 * print, or a refusal with its message. One pass of getopt_long collects the options into a single
 * value. A refusal leaves at once with a fresh value that drops what was collected, while a help
 * or version text is held back until the rest of the line has been scanned. The scan works on
 * getopt's process-wide variables, so two calls must not overlap. Nothing is printed or carried
 * out here; the caller acts on the value returned.
 */
#include "services/lifecycle/command_line.hpp"

#include <getopt.h>

#include <algorithm>

#include <string_view>

#include "platform/machine.hpp"

namespace topic_export {
namespace {

// "{name}" may stand here any number of times, but "{host}" and "{documentation}" are each
// replaced once and must both be present: a search that misses them gives npos, and the replace
// then throws std::out_of_range. Rows, the inserted ones included, stay below 80 columns.
constexpr std::string_view usage = R"(Usage: {name} [OPTION]...

Writes, for every topic of a MORQ installation's database whose letter is the
one asked for, a plain-text listing of the topic's files (TOPIC.BBS) into the
directory it was started in.

It asks two questions: the installation's directory as a DOS path (C:\MORQ)
and the topic letter (F for Files). On a terminal or console the dialogue is
there, and the exit status is 0 after every ending.

Unattended (without a terminal or console, or with --unattended) the replies
are the bytes of standard input, read in the output's character set: a line
feed, CR or CR LF is Enter, BS and DEL erase the last character, ESC the whole
reply; a last line needs no line end. The screen's rows go to standard output,
and the exit status tells how the run ended: the failure number n after
"Error n at pgm-ctr: p", or one of the statuses the documentation lists.

Options:
  -i, --installation=DIR  answer the first question with DIR (C:\MORQ)
  -t, --topic=LETTER      answer the second question with LETTER
                          (with both, the run is unattended and reads no input)
      --list-topics       list the installation's topics, their entry counts
                          and listings, and write nothing
  -n, --dry-run           name the listings a run would empty and write, with
                          their entry counts, and write nothing
      --settings=FILE     take the run's settings from FILE, NAME=value a line:
                          the drives, TOPIC_EXPORT_START (the start folder),
                          TOPIC_EXPORT_INSTALLATION and TOPIC_EXPORT_TOPIC
                          (the answers); status 3 where FILE cannot be read
      --replies=FILE      run unattended, the replies read from FILE in place
                          of standard input; status 4 where FILE cannot be read
      --unattended        run unattended even where a terminal or console is
  -C, --directory=DIR     start in DIR: the listings are written there
      --help              show this help and exit
      --version           show the version and exit

Nightly: topic-export -i 'C:\MORQ' -t F -C /srv/morq/BBS

A command line the program does not take ends it with status 125.

{host}
{documentation}
)";

// The version macro has to be a string literal, as it is joined to its neighbours at compile time;
// the space after "{name}" separates the two.
constexpr std::string_view version_text = R"({name} )" TOPIC_EXPORT_VERSION R"(
Copyright (c) 2026 the topic-export developers.
License MIT: <https://opensource.org/license/mit>.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

// Copies the text piece by piece and puts the name in for each placeholder. The search goes on
// behind the placeholder in the source text, so an inserted name is never searched itself.
std::string with_name(std::string_view text, std::string_view name) {
    std::string out;
    constexpr std::string_view placeholder = "{name}";
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find(placeholder, at);
        // Without a further placeholder, found is npos and substr cuts the oversized length to
        // what is left, so this same line also copies the tail.
        out.append(text.substr(at, found - at));
        if (found == std::string_view::npos) return out;
        out.append(name);
        at = found + placeholder.size();
    }
}

// Fills the usage in three steps. The name goes in first, so a "{name}" in the host's notes would
// stay as it is, while the documentation text gets its own replacement.
CommandLine help_for(const std::string& name) {
    std::string text = with_name(usage, name);
    const std::string_view host = "{host}";
    text.replace(text.find(host), host.size(), platform::host_usage_notes());
    const std::string_view documentation = "{documentation}";
    text.replace(text.find(documentation), documentation.size(),
                 with_name(platform::host_documentation(), name));
    CommandLine answer;
    answer.action = CommandLine::Action::answer;
    answer.text = std::move(text);
    return answer;
}

}  // namespace

CommandLine read_command_line(const Deliverable& deliverable,
                              std::span<const char* const> arguments) {
    // `arguments` is the whole command line, the program's name first.
    enum Option : int {
        // Options without a short letter count up from 1 and must not be 0: a non-zero optopt is
        // how the default case below tells a known option from an unknown one. The others use
        // their letter, so the short and the long form reach the same case.
        help = 1,
        version,
        unattended,
        list_topics,
        settings,
        replies,
        directory = 'C',
        installation = 'i',
        topic = 't',
        dry_run = 'n',
    };
    // With a null flag getopt_long returns the last column. The row of nulls ends the table, and
    // the letters in the short option string must agree with it on which options take an argument.
    static const option options[] = {
        {"help", no_argument, nullptr, help},
        {"version", no_argument, nullptr, version},
        {"unattended", no_argument, nullptr, unattended},
        {"directory", required_argument, nullptr, directory},
        {"installation", required_argument, nullptr, installation},
        {"topic", required_argument, nullptr, topic},
        {"list-topics", no_argument, nullptr, list_topics},
        {"dry-run", no_argument, nullptr, dry_run},
        {"settings", required_argument, nullptr, settings},
        {"replies", required_argument, nullptr, replies},
        {nullptr, 0, nullptr, 0},
    };
    CommandLine wanted;
    // Nothing is allocated before the memory check: a plain start reads nothing.
    if (arguments.size() <= 1) return wanted;
    // With "+" getopt_long neither reorders nor changes the words.
    char* const* argv = const_cast<char* const*>(arguments.data());
    const int argc = static_cast<int>(arguments.size());
    const std::string name(deliverable.name);
    // "/?" asks for the usage where the host's programs take it so.
    if (platform::slash_question_asks_for_help() &&
        std::ranges::find(arguments.subspan(1), std::string_view("/?")) != arguments.end()) {
        // This comes before the scan, so "/?" wins wherever it stands, even beside an unknown
        // option.
        return help_for(name);
    }
    // Builds a new value instead of changing wanted, so a refusal carries no directory, answer or
    // other option read before it.
    auto refused = [&](const std::string& why) {
        CommandLine refusal;
        refusal.action = CommandLine::Action::refuse;
        refusal.text = name + ": " + why + "\nTry '" + name + " --help' for more information.\n";
        return refusal;
    };
    // A long option given an argument it takes none for ("--help=x").
    auto refused_argument = [&](const std::string& word) {
        // The word is quoted as typed: "--he=x" is reported as '--he', not under its full name.
        return refused("option '" + word.substr(0, word.find('=')) + "' doesn't allow an argument");
    };
    // An answer is one reply: a line end in it would answer the next question too.
    auto answer_of = [](const char* given) -> std::optional<std::string> {
        const std::string_view text(given);
        if (text.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
        return std::string(text);
    };
    using Work = RunRequest::Work;
    optind = 0;  // a fresh scan each time
    opterr = 0;  // the messages are the program's own
    // "+": options end at the first operand, as the program takes none; ":" tells a missing
    // argument apart.
    for (int got; (got = getopt_long(argc, argv, "+:C:i:t:n", options, nullptr)) != -1;) {
        // getopt has already moved past a long option it refuses, so the word before optind is the
        // one to quote in the message.
        const std::string word = arguments[static_cast<std::size_t>(optind - 1)];
        switch (got) {
            case help:
                // The first of help and version decides the text, and either one discards the
                // options before it. The loop goes on, so "--help --bogus" still ends as a
                // refusal.
                if (wanted.action == CommandLine::Action::run) wanted = help_for(name);
                break;
            case version:
                if (wanted.action == CommandLine::Action::run) {
                    wanted = CommandLine{};
                    wanted.action = CommandLine::Action::answer;
                    wanted.text = with_name(version_text, name);
                }
                break;
            case unattended:
                wanted.unattended = true;
                break;
            case directory:
                wanted.directory = optarg;
                break;
            case installation:
            case topic: {
                // Slot 0 is the installation and slot 1 the topic, the order all_answered counts
                // on. A repeated option replaces the earlier answer, and an empty argument still
                // counts as an answer.
                auto& answer = wanted.request.answers[got == installation ? 0 : 1];
                answer = answer_of(optarg);
                if (!answer) {
                    return refused("the answer of '" + word.substr(0, word.find('=')) +
                                   "' is one line, without a line end");
                }
                break;
            }
            case settings:
                wanted.settings = optarg;
                break;
            case replies:
                wanted.replies = optarg;
                break;
            case list_topics:
            case dry_run: {
                const Work work = got == list_topics ? Work::list_topics : Work::dry_run;
                // export_listings stands for no choice made yet. Repeating the same option is
                // accepted; only the other one after it is refused.
                if (wanted.request.work != Work::export_listings && wanted.request.work != work) {
                    return refused("'--list-topics' and '--dry-run' exclude each other");
                }
                wanted.request.work = work;
                break;
            }
            case ':':
                // MinGW-w64's getopt says ':' also for an argument given to an option that
                // takes none.
                if (word.starts_with("--") && word.find('=') != std::string::npos) {
                    return refused_argument(word);
                }
                if (word.starts_with("--")) {
                    // An argument is missing only when the option is the last word; "--directory="
                    // has one, the empty string.
                    return refused("option '" + word + "' requires an argument");
                }
                return refused("option requires an argument -- '" +
                               std::string(1, static_cast<char>(optopt)) + "'");
            default:
                // For "--help=x" optopt holds the option's value, here 1. For a long option that
                // is unknown, or an abbreviation that fits several, it is 0 and the last refusal
                // applies.
                if (optopt != 0 && word.starts_with("--")) return refused_argument(word);
                if (optopt != 0)
                    return refused("invalid option -- '" +
                                   std::string(1, static_cast<char>(optopt)) + "'");
                return refused("unrecognized option '" + word + "'");
        }
    }
    // The scan stops at the first operand or just behind "--", so "-- --help" refuses '--help' as
    // an operand, while "--" alone leaves nothing over and is a run.
    if (optind < argc)
        return refused("extra operand '" +
                       std::string(arguments[static_cast<std::size_t>(optind)]) + "'");
    return wanted;
}

bool CommandLine::all_answered() const {
    // Listing the topics asks the first question alone.
    const std::size_t asked = request.work == RunRequest::Work::list_topics ? 1 : 2;
    // With only the installation given, a topic list is fully answered (1 of 1), but an export is
    // not (1 of 2).
    return std::all_of(request.answers.begin(), request.answers.begin() + asked,
                       [](const auto& answer) { return answer.has_value(); });
}

}  // namespace topic_export
