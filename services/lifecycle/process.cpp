/*
 * Turns a command line into an exit status: a refusal or an answer is written and returned at
 * once, and anything else becomes one Program run. Before that run, the settings file fills gaps
 * the command line left. Only then is it known whether a replies file is needed and whether the
 * run is unattended, so these stages have to stay in this order.
 */
#include "services/lifecycle/process.hpp"

#include <span>
#include <string>

#include "services/lifecycle/command_line.hpp"
#include "services/lifecycle/settings.hpp"

namespace topic_export {

int run_process(const Deliverable& deliverable, MainFlow& main_flow, int argc,
                const char* const* argv) {
    platform::Machine& machine = platform::host_machine();
    const CommandLine command_line =
        read_command_line(deliverable, std::span(argv, static_cast<std::size_t>(argc)));
    // An answer or a refusal touches no terminal and installs no handler.
    switch (command_line.action) {
        case CommandLine::Action::refuse:
            machine.write_standard_error(command_line.text);
            return usage_status;
        case CommandLine::Action::answer:
            machine.write_standard_output(command_line.text);
            // An answer that could not be written, say --version sent to a full disk, gives status
            // 1, so a calling script does not take lost output for success.
            if (const auto failure = machine.standard_output_failure()) {
                machine.write_standard_error(std::string(deliverable.name) +
                                             ": standard output: " + *failure + "\n");
                return host_failure_status;
            }
            return 0;
        case CommandLine::Action::run:
            break;
    }
    // A copy, because the settings below fill in its directory and answers.
    CommandLine wanted = command_line;
    const auto cannot_read = [&](const std::string& file, const std::string& why, int status) {
        machine.write_standard_error(std::string(deliverable.name) + ": " + file + ": " + why +
                                     "\n");
        return status;
    };
    if (wanted.settings) {
        std::string error;
        const auto text = read_whole_file(*wanted.settings, error);
        if (!text) return cannot_read(*wanted.settings, error, settings_file_status);
        // Each setting as if the program had been started with it; the command line's own
        // options come first.
        for (const Setting& setting : settings_of(*text)) {
            machine.set_environment(setting.name, setting.value);
            auto& answers = wanted.request.answers;
            // A directory from the command line stays; the setting is then passed to the
            // environment alone. The two answers below follow the same rule.
            if (setting.name == "TOPIC_EXPORT_START" && !wanted.directory) {
                wanted.directory = setting.value;
            } else if (setting.name == "TOPIC_EXPORT_INSTALLATION" && !answers[0]) {
                answers[0] = setting.value;
            } else if (setting.name == "TOPIC_EXPORT_TOPIC" && !answers[1]) {
                answers[1] = setting.value;
            }
        }
    }
    // A replies file is opened only where a question is left for it.
    if (wanted.replies && !wanted.all_answered()) {
        if (const auto error = machine.take_replies_from(*wanted.replies)) {
            return cannot_read(*wanted.replies, *error, replies_file_status);
        }
    }
    // Naming a replies file is enough for this, even when both questions were already answered and
    // the file was not opened.
    if (wanted.unattended || wanted.replies || wanted.all_answered()) {
        machine.want_unattended_run();
    }
    // Entered after the settings and replies files were opened, so a relative name for either is
    // not looked up in the new directory.
    if (wanted.directory) machine.enter_directory(*wanted.directory);
    return Program(deliverable, machine, wanted.request).run(main_flow);
}

}  // namespace topic_export
