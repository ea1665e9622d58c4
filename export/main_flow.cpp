/*
 * Asks the questions on the console, gathers the answers in one RunState, hands that to the topic
 * lookup and closes the files. Each at() call names the step about to run, so it has to come
 * before the work whose failure should carry that step's location. A run that lists topics skips
 * the second question but takes the same normal end.
 */
#include "export/main_flow.hpp"

#include "export/topic_lookup.hpp"

namespace topic_export {

void ExportFlow::run(FlowServices& services) {
    static const TextValue first_question("Path to MORQ Directory? ");
    static const TextValue second_question("Select Database Topic letter (i.e. F for Files)? ");
    RunState run{services, progress_, {}, {}, {}, {}};
    Console& console = services.console;

    at(services, Step::take_start_directory);
    run.start_directory = services.files.current_directory();

    at(services, Step::ask_install_directory);
    TextValue reply = console.ask_text(first_question);
    at(services, Step::fit_install_directory);
    fit_text(run.install_directory, reply);

    // The reply already ended its line: this leaves one empty row between the questions.
    at(services, Step::end_dialogue_line);
    console.end_line();

    // Listing the installation's topics needs no letter.
    if (services.work == RunRequest::Work::list_topics) {
        look_up_topics(run);
        end_program(services);
        return;
    }

    at(services, Step::ask_topic_letter);
    reply = console.ask_text(second_question);
    at(services, Step::fit_topic_letter);
    fit_text(run.topic_letter, reply);
    at(services, Step::upper_topic_letter);
    // Works on the field already fitted, so a typed "f" selects the topics under F.
    fit_text(run.topic_letter, upper_text(field_text(run.topic_letter)));

    look_up_topics(run);
    end_program(services);
}

void end_program(FlowServices& services) {
    at(services, Step::close_all_at_end);
    services.files.close_all_files();
}

}  // namespace topic_export
