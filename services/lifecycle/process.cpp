#include "services/lifecycle/process.hpp"

#include <span>
#include <string>

#include "services/lifecycle/command_line.hpp"

namespace topic_export {

int program_main(const Deliverable& deliverable, MainFlow& main_flow, int argc,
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
            if (const auto failure = machine.standard_output_failure()) {
                machine.write_standard_error(std::string(deliverable.name) +
                                             ": standard output: " + *failure + "\n");
                return host_failure_status;
            }
            return 0;
        case CommandLine::Action::run:
            break;
    }
    if (command_line.unattended || command_line.all_answered()) machine.want_unattended_run();
    if (command_line.directory) machine.enter_directory(*command_line.directory);
    return Program(deliverable, machine, command_line.request).run(main_flow);
}

}  // namespace topic_export
