/*
 * Runs a program under an interactive bash in the emulator, to test stopping it and pausing an
 * export. Progress is read from outside: from the number of prompts in the output, the text on the
 * screen, and the size of the growing listing. export_under_way gives the process id that
 * export_paused then needs.
 */
#include "testing/posix/shell.hpp"

#include <filesystem>

#include "testing/posix/processes.hpp"
#include "testing/posix/session.hpp"

namespace topic_export::testing {

std::string quoted(const std::string& word) {
    // The word must hold no single quote, which would end the quoting early.
    return "'" + word + "'";
}

std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TerminalEmulator::Options interactive_shell(const TestInstallation& installation,
                                            const std::string& term) {
    TerminalEmulator::Options options = options_for("/bin/bash", installation);
    // Without startup files nothing replaces the PS1 set below, which wait_for_prompts counts.
    options.arguments = {"--norc", "--noprofile", "-i"};
    options.environment.push_back("PS1=" + std::string(shell_prompt));
    options.environment.push_back("TERM=" + term);
    return options;
}

bool wait_for_prompts(TerminalEmulator& terminal, std::size_t times,
                      std::chrono::milliseconds limit) {
    // The count covers the whole output, so `times` is a total and not a number of new prompts.
    return terminal.pump_until([&] { return count_of(terminal.output(), shell_prompt) >= times; },
                               limit);
}

bool stopped_at_the_first_question(TerminalEmulator& terminal, const std::string& program) {
    if (!wait_for_prompts(terminal, 1)) return false;
    terminal.type(quoted(program) + "\r");
    if (!terminal.wait_for_screen_text(first_question)) return false;
    terminal.type(suspend_key);
    // The second prompt shows that the shell has the terminal back.
    return wait_for_prompts(terminal, 2);
}

std::optional<pid_t> export_under_way(TerminalEmulator& terminal) {
    if (!terminal.wait_for_screen_text(first_question)) return std::nullopt;
    // Under a shell the program is the shell's child; started directly it has none, and the
    // terminal's own process is meant.
    const pid_t program = child_of(terminal.pid()).value_or(terminal.pid());
    if (!answer_questions(terminal, "C:\\MORQ", "F")) return std::nullopt;
    if (!terminal.wait_for_screen_text("NAME.ZIP       exported")) return std::nullopt;
    return program;
}

bool export_paused(TerminalEmulator& terminal, const TestInstallation& installation,
                   pid_t program) {
    std::uintmax_t before = 0;
    int steady = 0;
    for (int look = 0; look < 500 && steady < 5; ++look) {
        terminal.pump_for(20ms);
        const std::uintmax_t size = installation.written("LONG").size();
        // Five equal looks in a row are needed, so sizes 0, 100 and then 100 five more times end
        // the loop; an empty listing never counts.
        steady = size == before && size > 0 ? steady + 1 : 0;
        before = size;
    }
    const auto state = process_state(program);
    // A program that has ended leaves a steady file too, so it must still be alive.
    return steady >= 5 && state && state->state != 'Z';
}

}  // namespace topic_export::testing
