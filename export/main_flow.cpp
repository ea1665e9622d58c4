#include "export/main_flow.hpp"

#include "services/files/current_directory.hpp"
#include "services/lifecycle/command_line.hpp"

namespace topic_export {

void run_program(Runtime& runtime) {
    static const TextValue first_question("Path to MORQ Directory? ");
    static const TextValue second_question("Select Database Topic letter (i.e. F for Files)? ");
    RunState run{runtime, {}, {}, {}, {}};
    Console& console = runtime.console;

    runtime.at(Step::take_start_directory);
    run.start_directory = current_directory(runtime.dos);

    runtime.at(Step::ask_install_directory);
    TextValue reply = console.ask_text(first_question);
    runtime.at(Step::fit_install_directory);
    fit_text(run.install_directory, reply);

    // The reply already ended its line: this leaves one empty row between the questions.
    runtime.at(Step::end_dialogue_line);
    console.end_line();

    runtime.at(Step::ask_topic_letter);
    reply = console.ask_text(second_question);
    runtime.at(Step::fit_topic_letter);
    fit_text(run.topic_letter, reply);
    runtime.at(Step::upper_topic_letter);
    fit_text(run.topic_letter, upper_text(field_text(run.topic_letter)));

    look_up_topics(run);
    end_program(runtime);
}

int run_deliverable(const Deliverable& deliverable, int argc, const char* const* argv) {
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
            if (const auto failure = machine.standard_output_failure()) {
                machine.write_standard_error(std::string(deliverable.name) +
                                             ": standard output: " + *failure + "\n");
                return host_failure_status;
            }
            return 0;
        case CommandLine::Action::run:
            break;
    }
    if (command_line.unattended) machine.want_unattended_run();
    return Program(deliverable, machine).run(run_program);
}

}  // namespace topic_export
