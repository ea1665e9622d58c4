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

// What an ending leaves for the exit status to tell.
struct Ending {
    bool unattended = false;
    std::uint8_t failure = 0;    // the failure number reported; 0 for none
    bool input_failed = false;   // standard input could not be read during a reply
    bool input_ended = false;    // standard input ended during a reply
    int signal = 0;              // the signal that ended the run; 0 for none
    bool output_failed = false;  // the screen's transcript could not be written
};

// Which of an ending's facts the exit status tells, and the status.
struct ExitStatus {
    enum class Reason : std::uint8_t {
        normal,
        failure,
        input_failed,
        input_ended,
        signal,
        output_failed
    };
    Reason reason = Reason::normal;
    int status = 0;
    bool operator==(const ExitStatus&) const = default;
};

// With a terminal every ending gives 0. Unattended, the first that holds of: the failure
// number after a failure report, 1 when standard input could not be read, 2 when it ended
// during a reply, 128 + the signal's number for a run a signal ended, 1 when the screen's
// transcript could not be written; 0 otherwise.
ExitStatus exit_status_of(const Ending& ending);

// One run of a deliverable: start-up with its checks, the main flow, and whichever of the
// three endings comes (normal, break, failure), all sharing the final steps.
class Program {
  public:
    Program(const Deliverable& deliverable, platform::Machine& machine)
        : deliverable_(deliverable), machine_(machine) {}

    // Gives the process's exit status (`exit_status_of`); 244 when there is no screen at all.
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
