#pragma once

#include <optional>
#include <span>
#include <string>

#include "services/lifecycle/deliverable.hpp"
#include "services/lifecycle/program.hpp"

namespace topic_export {

// The status of a command line the program refuses (no failure number is 125).
inline constexpr int usage_status = 125;
// The statuses of a settings file and of a replies file that cannot be read (no failure number
// is 3 or 4).
inline constexpr int settings_file_status = 3;
inline constexpr int replies_file_status = 4;

// What the command line asks for: a run (unattended when `--unattended` is given), the text of
// `--help` or `--version` for standard output, or a refusal for standard error (an unknown
// option, an option with an argument it does not take, an operand).
struct CommandLine {
    enum class Action : std::uint8_t { run, answer, refuse };
    Action action = Action::run;
    std::string text;
    bool unattended = false;
    // The folder to enter before the run (-C, --directory): the start directory.
    std::optional<std::string> directory;
    // What the run does (--list-topics, --dry-run), and the answers given (--installation,
    // --topic).
    RunRequest request;
    // The file of the run's settings (--settings), and the file the replies come from in place
    // of standard input (--replies).
    std::optional<std::string> settings;
    std::optional<std::string> replies;
    // Whether every question the run asks is answered by the command line: the run is then
    // unattended and reads no standard input.
    bool all_answered() const;
};

// The command line (the program's name first), read as GNU programs read theirs: long options
// may be abbreviated, `--` ends the options, and nothing runs after a refusal.
CommandLine read_command_line(const Deliverable& deliverable,
                              std::span<const char* const> command_line);

}  // namespace topic_export
