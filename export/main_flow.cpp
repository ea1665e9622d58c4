/*
 * Asks for the directory and the topic letter, passes both to the topic lookup through one
 * RunState, and closes the files at the end. Each at() comes before the work it names, because a
 * failure is reported at the last location set; the two must move together. The start directory is
 * taken before the dialogue, and listings are later created there.
 */
#include "export/main_flow.hpp"

#include "export/topic_lookup.hpp"

namespace topic_export {

void run_program(Runtime& runtime, ExportProgress& progress) {
    static const TextValue first_question("Path to MORQ Directory? ");
    static const TextValue second_question("Select Database Topic letter (i.e. F for Files)? ");
    RunState run{runtime, progress, {}, {}, {}, {}};
    Console& console = runtime.console;

    at(runtime, Step::take_start_directory);
    run.start_directory = runtime.files.current_directory();

    at(runtime, Step::ask_install_directory);
    TextValue reply = console.ask_text(first_question);
    at(runtime, Step::fit_install_directory);
    fit_text(run.install_directory, reply);

    // The reply already ended its line: this leaves one empty row between the questions.
    at(runtime, Step::end_dialogue_line);
    console.end_line();

    at(runtime, Step::ask_topic_letter);
    reply = console.ask_text(second_question);
    at(runtime, Step::fit_topic_letter);
    fit_text(run.topic_letter, reply);
    at(runtime, Step::upper_topic_letter);
    // The letter is upper-cased in place, so the lookup sees F for a typed f.
    fit_text(run.topic_letter, upper_text(field_text(run.topic_letter)));

    look_up_topics(run);
    end_program(runtime);
}

void end_program(Runtime& runtime) {
    at(runtime, Step::close_all_at_end);
    runtime.files.close_all_files();
}

}  // namespace topic_export
