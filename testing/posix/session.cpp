/*
 * Prepares runs of a program in the terminal emulator and carries them through the two questions.
 * Options come from an installation, whose files have to be written before the program reads them.
 * The answering functions go in step with the screen: each reply waits for its question, and a
 * missing question stops the exchange.
 */
#include "testing/posix/session.hpp"

#include <cstdlib>
#include <map>
#include <stdexcept>

namespace topic_export::testing {

TerminalEmulator::Options options_for(const std::string& program,
                                      const TestInstallation& installation) {
    TerminalEmulator::Options options;
    options.program = program;
    options.working_directory = installation.start().string();
    options.environment = installation.environment();
    return options;
}

std::vector<std::string> generated_locale(const std::string& source, const std::string& charmap) {
    // Static, so the directory outlives the programs that are pointed at it and goes when the test
    // process ends.
    static const TemporaryDirectory directory;
    static std::map<std::string, bool> generated;
    const std::string name = source + "." + charmap;
    if (!generated.contains(name)) {
        // An output name with a slash in it makes localedef write to that path instead of the
        // system's locale archive.
        const std::string command = "localedef -i " + source + " -f " + charmap + " '" +
                                    (directory.path() / name).string() + "' >/dev/null 2>&1";
        // A failure is remembered too: a later call for the same name throws without running
        // localedef again.
        generated[name] = std::system(command.c_str()) == 0;
    }
    if (!generated[name]) throw std::runtime_error("localedef cannot generate " + name);
    // LC_ALL overrides LANG and the other LC_ settings, so the generated locale holds for every
    // category.
    return {"LOCPATH=" + directory.path().string(), "LC_ALL=" + name};
}

std::vector<std::string> latin1_locale() {
    return generated_locale("en_US", "ISO-8859-1");
}

void write_long_topic(TestInstallation& installation, int entries, std::string_view name) {
    installation.write_paths();
    installation.write_topics({{"LONG", 'F'}});
    installation.write_data("LONG", std::vector<TestEntry>(static_cast<std::size_t>(entries),
                                                           {std::string(name), "many"}));
}

bool answer_questions(TerminalEmulator& terminal, std::string_view installation_reply,
                      std::string_view letter_reply) {
    if (!terminal.wait_for_screen_text(first_question)) return false;
    // A carriage return is what the Enter key sends.
    terminal.type(std::string(installation_reply) + "\r");
    if (!terminal.wait_for_screen_text(second_question)) return false;
    terminal.type(std::string(letter_reply) + "\r");
    return true;
}

std::optional<int> answer_both(TerminalEmulator& terminal, std::string_view installation_reply,
                               std::string_view letter_reply) {
    if (!answer_questions(terminal, installation_reply, letter_reply)) return std::nullopt;
    return terminal.wait_for_exit(60s);
}

}  // namespace topic_export::testing
