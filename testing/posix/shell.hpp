#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "testing/posix/installation.hpp"
#include "testing/posix/terminal_emulator.hpp"

namespace topic_export::testing {

// The program among a sysop's shell and jobs.
inline constexpr std::string_view suspend_key = "\x1a";  // Ctrl+Z
inline constexpr std::string_view shell_prompt = "READY> ";

// A quoted word for a shell.
std::string quoted(const std::string& word);
std::size_t count_of(const std::string& text, std::string_view part);

// An interactive bash with job control, as a sysop's login shell is, on a terminal of the kind
// `term` names.
TerminalEmulator::Options interactive_shell(const TestInstallation& installation,
                                            const std::string& term = "xterm");
// The prompt has been shown `times` times.
bool wait_for_prompts(TerminalEmulator& terminal, std::size_t times,
                      std::chrono::milliseconds limit = 5s);

// Starts `program` from the interactive shell and stops it with the suspend key at its first
// question: true once the shell prompts again.
bool stopped_at_the_first_question(TerminalEmulator& terminal, const std::string& program);
// Answers the questions of the program the shell or script started (or replaced itself with)
// and waits until its export of the long topic is under way; gives the program's process.
std::optional<pid_t> export_under_way(TerminalEmulator& terminal);
// Ctrl+S stopped the terminal's output: the program still runs and its listing no longer grows
// (what it wrote before may have been read already, so no unread output need be waiting).
bool export_paused(TerminalEmulator& terminal, const TestInstallation& installation, pid_t program);

}  // namespace topic_export::testing
