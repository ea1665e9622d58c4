/*
 * Carries one run from start-up to exit status. The machine is probed and either refused or given
 * a console, on which the main flow runs with the services built here. Failures of the flow come
 * back as a number and a break as 0, so the endings share one path: files closed, terminal
 * restored, handlers removed. What happened is then gathered into an Ending, from which the status
 * and, for some reasons, a line on standard error are derived.
 */
#include "services/lifecycle/program.hpp"

#include <new>

#include "platform/answered_keyboard.hpp"
#include "platform/break_request.hpp"

namespace topic_export {
namespace {

using namespace failure_numbers;

constexpr std::uint8_t dos_major_required = 2;
constexpr std::string_view old_dos_refusal = "No DOS 2.0+";
constexpr std::string_view too_big_refusal = "Program too big";
// No text screen: the console cannot run, and nothing is shown on it.
constexpr std::string_view no_text_screen_report = "Error 244\n";
constexpr int normal_status = 0;
// Unattended, the input ended before a reply was complete: nobody could answer.
constexpr int input_ended_status = 2;
constexpr int signal_status_base = 128;

}  // namespace

std::optional<std::string_view> refusal_of(const Deliverable& deliverable,
                                           const platform::MachineProfile& machine) {
    // The first shortfall decides the message: DOS 1 with too little memory gives "No DOS 2.0+".
    // Memory exactly equal to the requirement passes.
    if (machine.dos_major < dos_major_required) return old_dos_refusal;
    if (machine.memory_available < deliverable.memory_requirement) return too_big_refusal;
    // This comparison needs the processor classes ordered from least to most capable.
    if (machine.processor < deliverable.processor_requirement) return deliverable.processor_refusal;
    return std::nullopt;
}

std::string failure_report(const RunError& failure) {
    // The number is a std::uint8_t; std::to_string widens it to int, so 76 becomes two digits and
    // not one character.
    std::string report = "Error " + std::to_string(failure.number);
    if (failure.location != 0) report += " at pgm-ctr: " + std::to_string(failure.location);
    return report;
}

ExitStatus exit_status_of(const Ending& ending) {
    using Reason = ExitStatus::Reason;
    if (!ending.unattended) return {Reason::normal, normal_status};
    if (ending.failure != 0) return {Reason::failure, ending.failure};
    // Has to come before input_ended: run sets input_failed only when input_ended holds too, so in
    // the other order this reason could not be reached.
    if (ending.input_failed) return {Reason::input_failed, host_failure_status};
    if (ending.input_ended) return {Reason::input_ended, input_ended_status};
    // SIGTERM, signal 15, gives 128 + 15 = 143, as a shell reports it.
    if (ending.signal != 0) return {Reason::signal, signal_status_base + ending.signal};
    if (ending.output_failed) return {Reason::output_failed, host_failure_status};
    return {Reason::normal, normal_status};
}

void Program::show_failure_report(Console& console, platform::ConsoleDevice& device,
                                  const RunError& failure) {
    // Leaves the line the flow was writing, so the report starts on a line of its own.
    console.end_line();
    device.note_failure_report();
    console.write_at_cursor(failure_report(failure));
}

void Program::finish_program(FileTable& files, platform::ConsoleDevice& device) {
    // The handlers go last, so they are still in place while files are closed and the terminal is
    // given back.
    files.close_all_silently();
    device.restore();
    machine_.remove_handlers();
}

int Program::run(MainFlow& main_flow) {
    const platform::MachineProfile machine = machine_.probe();
    machine_.install_handlers();
    const auto refusal = refusal_of(deliverable_, machine);
    // The console is not opened on a refused machine, so a null device covers both early endings
    // and refusal tells them apart.
    const auto device = refusal ? nullptr : machine_.open_console();
    if (!device) {
        // A machine refused, or neither a terminal nor a standard output: a run that no screen
        // can show.
        if (refusal) {
            machine_.write_standard_output(*refusal);
        } else {
            machine_.write_standard_error(no_text_screen_report);
        }
        // The early endings do not reach finish_program, so the handlers installed above are
        // removed here.
        machine_.remove_handlers();
        return refusal ? normal_status : failure_numbers::no_text_screen;
    }
    platform::AnsweredKeyboard::Answers answers;
    for (std::size_t question = 0; question < answers.size(); ++question) {
        if (const auto& answer = request_.answers[question]) {
            // The index ties an answer to its question; a slot left empty means that question is
            // not answered beforehand.
            answers[question] = machine_.keyboard_of_answer(*answer);
        }
    }
    platform::AnsweredKeyboard keyboard(device->keyboard(), std::move(answers));
    Console console(device->screen(), keyboard);
    console.hide_cursor();
    platform::clear_break_request();  // a break before this point has no effect

    FileTable files(machine_.files());
    FlowServices services{console, files, deliverable_, request_.work};
    const std::uint8_t failure = follow_main_flow(main_flow, services, *device);
    finish_program(files, *device);
    // Gathered after finish_program, so an output failure that shows up during closing still
    // counts. A standard input failure counts only if the input also ended for the run.
    const Ending ending{
        .unattended = device->unattended(),
        .failure = failure,
        .input_failed = device->input_ended() && machine_.standard_input_failure().has_value(),
        .input_ended = device->input_ended(),
        .signal = platform::ending_signal(),
        .output_failed = machine_.standard_output_failure().has_value(),
    };
    const ExitStatus status = exit_status_of(ending);
    // The terminal has been restored by now, so this line does not land in the middle of the
    // program's screen.
    report_status(status, ending, main_flow, console);
    return status.status;
}

std::uint8_t Program::follow_main_flow(MainFlow& main_flow, FlowServices& services,
                                       platform::ConsoleDevice& device) {
    Console& console = services.console;
    try {
        // Two levels are needed because an exception thrown in a handler is not caught by its
        // sibling handlers. The inner try turns standard exceptions into a RunError, which the
        // outer one reports like any other; RunError and BreakEnd derive from no standard
        // exception and pass straight through.
        try {
            console.act_on_break();  // the program's start is a check point
            main_flow.run(services);
        } catch (const std::bad_alloc&) {
            // std::bad_alloc is itself a std::exception, so it must be caught first; otherwise
            // failure 7 would be reported as 51.
            throw RunError{no_memory};
        } catch (const std::exception&) {
            throw RunError{internal_failure};  // still ends with the report, terminal given back
        }
    } catch (const RunError& failure) {
        RunError located = failure;
        // A location the failure brought itself wins: 77 stays 77 with the flow at 30, while 0
        // becomes 30.
        if (located.location == 0) located.location = services.location;
        show_failure_report(console, device, located);
        return located.number;
    } catch (const BreakEnd&) {
        console.end_on_break();
    }
    // A break also gives 0; run learns of a signal separately, through ending_signal.
    return 0;
}

void Program::report_status(const ExitStatus& status, const Ending& ending,
                            const MainFlow& main_flow, const Console& console) {
    // Unattended, the status tells cron and systemd what happened; a line says why. A failure
    // was reported on the screen, and a normal end needs no word.
    const std::string reply =
        "the reply to \"" + std::string(console.prompt_being_answered()) + "\"";
    std::string why;
    // Runs with a terminal return here too, since exit_status_of gives them the normal reason.
    switch (status.reason) {
        case ExitStatus::Reason::normal:
        case ExitStatus::Reason::failure:
            return;
        case ExitStatus::Reason::input_failed:
            why = "standard input could not be read before " + reply + ": " +
                  machine_.standard_input_failure().value_or("");
            break;
        case ExitStatus::Reason::input_ended:
            why = "standard input ended before " + reply;
            break;
        case ExitStatus::Reason::signal:
            why = "ended by " + machine_.signal_name(ending.signal) + " " +
                  main_flow.progress_words(console.prompt_being_answered());
            break;
        case ExitStatus::Reason::output_failed:
            why = "the screen's transcript could not be written to standard output: " +
                  machine_.standard_output_failure().value_or("");
            break;
    }
    machine_.write_standard_error(std::string(deliverable_.name) + ": " + why + "\n");
}

}  // namespace topic_export
