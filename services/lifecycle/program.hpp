#pragma once

#include <array>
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

// What a run is asked to do: export the listings, or only show what an export would touch
// (the installation's topics, or the listings a run would write), writing nothing; and the
// answers to the questions given beforehand (`answers[0]` the installation's directory,
// `answers[1]` the topic letter), which are then not asked.
struct RunRequest {
    enum class Work : std::uint8_t { export_listings, list_topics, dry_run };
    Work work = Work::export_listings;
    std::array<std::optional<std::string>, 2> answers;
};

// What the program gives its main flow to work with (the console, the file table, the
// deliverable, what the run is asked to do), and where the flow is. The flow's own data is its
// run state. The flow alone names its steps: it sets the location of the step it is at, which a
// failure is reported at.
struct FlowServices {
    Console& console;
    FileTable& files;
    const Deliverable& deliverable;
    RunRequest::Work work = RunRequest::Work::export_listings;
    std::uint16_t location = 0;  // none yet: a report without one
};

// The work of a run after start-up.
class MainFlow {
  public:
    virtual ~MainFlow() = default;
    virtual void run(FlowServices& services) = 0;
    // How far the flow got, in words, for the report of a run that a signal ended; `question`
    // is the prompt being answered then, empty when none.
    virtual std::string progress_words(std::string_view question) const = 0;
};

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
    Program(const Deliverable& deliverable, platform::Machine& machine, RunRequest request = {})
        : deliverable_(deliverable), machine_(machine), request_(std::move(request)) {}

    // Gives the process's exit status (`exit_status_of`); 244 when there is no screen at all.
    int run(MainFlow& main_flow);

  private:
    // The main flow, and whichever of its endings comes: a failure is reported on the screen,
    // the break end shows nothing. Gives the failure number reported, 0 for none.
    std::uint8_t follow_main_flow(MainFlow& main_flow, FlowServices& services,
                                  platform::ConsoleDevice& device);
    void show_failure_report(Console& console, platform::ConsoleDevice& device,
                             const RunError& failure);
    void finish_program(FileTable& files, platform::ConsoleDevice& device);
    // The line on standard error that says why an unattended run ended with its status, for
    // each reason that has one.
    void report_status(const ExitStatus& status, const Ending& ending, const MainFlow& main_flow,
                       const Console& console);

    const Deliverable& deliverable_;
    platform::Machine& machine_;
    RunRequest request_;
};

}  // namespace topic_export
