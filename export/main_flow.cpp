#include "export/main_flow.hpp"

#include "services/files/current_directory.hpp"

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

void end_program(Runtime& runtime) {
    runtime.at(Step::close_all_at_end);
    runtime.files.close_all_files();
}

}  // namespace topic_export
