#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine.hpp"
#include "services/console/console.hpp"
#include "services/files/files.hpp"
#include "services/lifecycle/deliverable.hpp"

namespace topic_export {

// What the main flow works with while the program runs, and the step it is at: the step a
// failure is reported at.
struct Runtime {
    Console& console;
    FileTable& files;
    platform::DosFiles& dos;
    Step step = Step::take_start_directory;

    void at(Step next) { step = next; }
};

using MainFlow = std::function<void(Runtime&)>;

// The normal end: every file still open is closed; a failure there is reported at this step.
void end_program(Runtime& runtime);

// The message a machine is refused with, in the order the requirements are checked.
std::optional<std::string_view> refusal_of(const Deliverable& deliverable,
                                           const platform::MachineProfile& machine);

// "Error n at pgm-ctr: p", or "Error n" when p is 0.
std::string failure_report(const RunError& failure);

// One run of a deliverable: start-up with its checks, the main flow, and whichever of the
// three endings comes (normal, break, failure), all sharing the final steps.
class Program {
  public:
    Program(const Deliverable& deliverable, platform::Machine& machine)
        : deliverable_(deliverable), machine_(machine) {}

    // Gives the process's exit code: 0 after every ending on a terminal; unattended, the failure
    // number after a failure and 2 when the keys' input ended during a reply.
    int run(const MainFlow& main_flow);

  private:
    void raise_run_error(Console& console, const RunError& failure);
    void finish_program(FileTable& files, platform::ConsoleDevice& device);

    const Deliverable& deliverable_;
    platform::Machine& machine_;
};

}  // namespace topic_export
