#include "services/lifecycle/command_line.hpp"

#include <string_view>

namespace topic_export {
namespace {

constexpr std::string_view usage = R"(Usage: {name} [--help] [--version]

Writes, for every topic of a MORQ installation's database whose letter is the one asked for,
a plain-text listing of the topic's files (TOPIC.BBS) into the directory it was started in.

It asks two questions: the installation's directory as a DOS path (C:\MORQ) and the topic
letter (F for Files). On a terminal or console the dialogue is there, and the exit status is 0
after every ending. Without a controlling terminal (cron, a systemd service, a container) the
replies are the lines of standard input and the screen goes to standard output; the exit
status is then the failure number after a failure ("Error 76 at pgm-ctr: 363" gives 76), 2
when standard input ends before a reply, and 0 otherwise.

Environment:
  TOPIC_EXPORT_DRIVE_C=DIR   on Unix, the host directory that drive C: stands for (D to Z
                             likewise); a drive without a setting stands for /
  LC_ALL, LC_CTYPE, LANG     the character set of the terminal and of the output

Options:
  --help      show this help and exit
  --version   show the version and exit

Every other argument is ignored. See {name}(1).
)";

std::string with_name(std::string_view text, std::string_view name) {
    std::string out;
    constexpr std::string_view placeholder = "{name}";
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find(placeholder, at);
        out.append(text.substr(at, found - at));
        if (found == std::string_view::npos) return out;
        out.append(name);
        at = found + placeholder.size();
    }
}

}  // namespace

std::optional<std::string> command_line_answer(const Deliverable& deliverable,
                                               std::span<const char* const> arguments) {
    for (const char* argument : arguments) {
        const std::string_view given(argument);
        if (given == "--help") return with_name(usage, deliverable.name);
        if (given == "--version") {
            return std::string(deliverable.name) + " " TOPIC_EXPORT_VERSION "\n";
        }
    }
    return std::nullopt;
}

}  // namespace topic_export
