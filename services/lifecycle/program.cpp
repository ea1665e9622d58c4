#include "services/lifecycle/program.hpp"

#include <new>

#include "platform/break_request.hpp"

namespace topic_export {
namespace {

using namespace failure_numbers;

constexpr std::uint8_t dos_major_required = 2;
constexpr std::string_view old_dos_refusal = "No DOS 2.0+";
constexpr std::string_view too_big_refusal = "Program too big";
// No text screen: the console cannot run, and nothing is shown on it.
constexpr std::string_view no_text_screen_report = "Error 244\n";
constexpr int exit_code = 0;
// Unattended, the input ended before a reply was complete: nobody could answer.
constexpr int input_ended_code = 2;
constexpr int signal_code_base = 128;

}  // namespace

std::optional<std::string_view> refusal_of(const Deliverable& deliverable,
                                           const platform::MachineProfile& machine) {
    if (machine.dos_major < dos_major_required) return old_dos_refusal;
    if (machine.memory_available < deliverable.memory_requirement) return too_big_refusal;
    if (machine.processor < deliverable.processor_requirement) return deliverable.processor_refusal;
    return std::nullopt;
}

std::string failure_report(const RunError& failure) {
    std::string report = "Error " + std::to_string(failure.number);
    if (failure.location != 0) report += " at pgm-ctr: " + std::to_string(failure.location);
    return report;
}

void Program::raise_run_error(Console& console, const RunError& failure) {
    console.end_line();
    console.write_at_cursor(failure_report(failure));
}

void Program::finish_program(FileTable& files, platform::ConsoleDevice& device) {
    files.close_all_silently();
    device.restore();
    machine_.remove_handlers();
}

int Program::run(const MainFlow& main_flow) {
    const platform::MachineProfile machine = machine_.probe();
    machine_.install_handlers();
    if (const auto refusal = refusal_of(deliverable_, machine)) {
        machine_.write_standard_output(*refusal);
        machine_.remove_handlers();
        return exit_code;
    }

    const auto device = machine_.open_console();
    if (!device) {
        // Neither a terminal nor a standard output: a run that no screen can show.
        machine_.write_standard_error(no_text_screen_report);
        machine_.remove_handlers();
        return failure_numbers::no_text_screen;
    }
    Console console(device->screen(), device->keyboard());
    console.hide_cursor();
    platform::clear_break_request();  // a break before this point has no effect

    FileTable files(machine_.files());
    Runtime runtime{console, files, machine_.files()};
    std::uint8_t failed = 0;
    bool input_failed = false;
    try {
        try {
            console.act_on_break();  // the program's start is a check point
            main_flow(runtime);
        } catch (const std::bad_alloc&) {
            throw RunError{no_memory};
        } catch (const std::exception&) {
            throw RunError{internal_failure};  // still ends with the report, terminal given back
        }
    } catch (const RunError& failure) {
        RunError located = failure;
        if (located.location == 0) located.location = deliverable_.location(runtime.step);
        raise_run_error(console, located);
        failed = located.number;
    } catch (const BreakEnd&) {
        if (device->input_ended()) {
            const std::string reply =
                "the reply to \"" + std::string(console.prompt_being_answered()) + "\"";
            const auto failure = machine_.standard_input_failure();
            input_failed = failure.has_value();
            machine_.write_standard_error(
                std::string(deliverable_.name) +
                (failure ? ": standard input could not be read before " + reply + ": " + *failure
                         : ": standard input ended before " + reply) +
                "\n");
        }
        console.end_on_break();  // the break end shows nothing
    }
    finish_program(files, *device);
    // With a terminal every ending gives 0; unattended, the status tells cron and systemd what
    // happened.
    if (!device->unattended()) return exit_code;
    if (failed != 0) return failed;
    if (input_failed) return host_failure_status;  // the host failed, as for standard output
    if (device->input_ended()) return input_ended_code;
    if (const int signal = platform::ending_signal(); signal != 0) {
        machine_.write_standard_error(signal_report(signal, runtime, console));
        return signal_code_base + signal;
    }
    if (const auto failure = machine_.standard_output_failure()) {
        machine_.write_standard_error(std::string(deliverable_.name) +
                                      ": the screen's transcript could not be written to "
                                      "standard output: " +
                                      *failure + "\n");
        return host_failure_status;
    }
    return exit_code;
}

std::string Program::signal_report(int signal, const Runtime& runtime,
                                   const Console& console) const {
    const ExportProgress& progress = runtime.progress;
    std::string report =
        std::string(deliverable_.name) + ": ended by " + machine_.signal_name(signal) + " ";
    if (!progress.topic.empty()) {
        report += "while exporting " + progress.topic + ": " + std::to_string(progress.written) +
                  " of " + std::to_string(progress.count) + " listing lines written";
    } else if (!console.prompt_being_answered().empty()) {
        report += "at the question \"" + std::string(console.prompt_being_answered()) + "\"";
    } else {
        report += "after " + std::to_string(progress.topics_done) + " topics exported";
    }
    return report + "\n";
}

}  // namespace topic_export
