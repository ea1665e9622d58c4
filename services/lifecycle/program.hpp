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

// Unattended, the status of a run whose standard output could not be written or whose standard
// input could not be read (no failure number is 1).
inline constexpr int host_failure_status = 1;

// How far the export got, for the report of a run that a signal cut short.
struct ExportProgress {
    std::string topic;         // the topic being exported; empty between topics
    std::int32_t written = 0;  // its listing lines written
    std::int32_t count = 0;    // its entries
    int topics_done = 0;
};

// The step is the flow's own: its number indexes the deliverable's location table.
struct Runtime {
    Console& console;
    FileTable& files;
    platform::DosFiles& dos;
    std::size_t step = 0;
    ExportProgress progress{};

    template <class FlowStep>
    void at(FlowStep next) {
        step = static_cast<std::size_t>(next);
    }
};

// What the main flow works with while the program runs, and the step it is at: the step a
// failure is reported at.
using MainFlow = std::function<void(Runtime&)>;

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

    // Gives the process's exit code: 0 after every ending on a terminal. Unattended: the
    // failure number after a failure report, 2 when the keys' input ended during a reply, 128 +
    // the signal's number for a run a signal ended, 1 when the screen's transcript could not be
    // written, and 0 otherwise.
    int run(const MainFlow& main_flow);

  private:
    void raise_run_error(Console& console, const RunError& failure);
    void finish_program(FileTable& files, platform::ConsoleDevice& device);
    // The line on standard error that tells how far a run that a signal ended got.
    std::string signal_report(int signal, const Runtime& runtime, const Console& console) const;

    const Deliverable& deliverable_;
    platform::Machine& machine_;
};

}  // namespace topic_export
