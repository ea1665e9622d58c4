#pragma once

#include <string>

#include "testing/posix/installation.hpp"
#include "testing/posix/processes.hpp"
#include "testing/posix/terminal_emulator.hpp"

namespace topic_export::testing {

// The questions as a row shows them (a row's text drops its trailing blanks).
inline constexpr std::string_view first_question = "Path to MORQ Directory?";
inline constexpr std::string_view second_question =
    "Select Database Topic letter (i.e. F for Files)?";
inline constexpr std::string_view quit_key = "\x1c";  // Ctrl+\, the terminal's quit key

// A run of a deliverable in the emulator, started in the installation's START directory.
TerminalEmulator::Options options_for(const std::string& program,
                                      const TestInstallation& installation);

// The settings of a locale made with localedef from its source and character map, into a
// directory of the test process's own, once per process.
std::vector<std::string> generated_locale(const std::string& source, const std::string& charmap);
// A Latin-1 locale (ISO-8859-1).
std::vector<std::string> latin1_locale();

// A topic LONG (letter F) of `entries` entries all named `name`: an export that lasts.
void write_long_topic(TestInstallation& installation, int entries = 20'000,
                      std::string_view name = "NAME.ZIP");

// Answers both questions as they come, without waiting for the end; false when a question
// never came.
bool answer_questions(TerminalEmulator& terminal, std::string_view installation_reply,
                      std::string_view letter_reply);

// Answers both questions and waits for the program to end; gives its exit code.
std::optional<int> answer_both(TerminalEmulator& terminal, std::string_view installation_reply,
                               std::string_view letter_reply);

}  // namespace topic_export::testing
