/*
 * Reads the data directory from the paths file, then walks the topic table and hands its rows to
 * list_topic, export_topic or preview_topic according to the kind of run. The data directory has
 * to be in the run state before the walk, because the data file names are built from it.
 */
#include "export/topic_lookup.hpp"

#include "export/topic_listing_export.hpp"
#include "export/topic_survey.hpp"

namespace topic_export {

void look_up_topics(RunState& run) {
    static const TextValue paths_file_name("\\syspaths.cfg");
    static const TextValue topic_table_name("\\database.cfg");
    FlowServices& services = run.services;
    FileTable& files = services.files;
    SystemPathsRecord paths;
    TopicRow row;

    // The installation directory is taken whole, its padding blanks included.
    at(services, Step::build_paths_name);
    TextValue name = join_text(field_text(run.install_directory), paths_file_name);
    // A run that only shows what it would touch creates no missing file: it reads as empty.
    const bool writes = services.work == RunRequest::Work::export_listings;
    // Captures name by reference, so each call opens what name holds at that moment; it must be
    // reassigned before the second call.
    auto open = [&](FileNumber number, std::int16_t length) {
        if (writes) {
            files.open_record_file(name, number, length);
            return true;
        }
        return files.open_record_file_to_read(name, number, length);
    };
    at(services, Step::open_paths_file);
    const bool paths_exist = open(paths_file, SystemPathsRecord::length);
    at(services, Step::read_paths_record);
    // When the file is missing, the record keeps the zero bytes it was constructed with, and the
    // data directory is taken from those.
    if (paths_exist) files.read_record(paths_file, 1, paths.area());
    at(services, Step::take_data_directory);
    run.data_directory = field_text(paths.data_directory());

    at(services, Step::build_topic_table_name);
    name = join_text(field_text(run.install_directory), topic_table_name);
    at(services, Step::open_topic_table);
    const bool table_exists = open(topic_table_file, TopicRow::length);
    at(services, Step::topic_table_length);
    const std::int64_t length = table_exists ? files.file_length(topic_table_file) : 0;
    at(services, Step::topic_table_range);
    const std::int16_t row_count = FileTable::count_records(length, TopicRow::length);

    for (std::int32_t row_number = 1; row_number <= row_count; ++row_number) {
        at(services, Step::read_topic_row);
        files.read_record(topic_table_file, row_number, row.area());
        // Listing takes each row whatever its letter, so this comes before the match.
        if (services.work == RunRequest::Work::list_topics) {
            list_topic(run, row);
            continue;
        }
        at(services, Step::match_topic_row);
        // The walk goes on after a match: two rows with the same letter are both handled.
        if (text_equal(field_text(row.topic_letter()), field_text(run.topic_letter))) {
            at(services, Step::export_topic_row);
            if (writes) {
                export_topic(run, row);
            } else {
                preview_topic(run, row);
            }
        }
    }
    // Files 1 and 2 stay open until the normal end closes all files.
}

}  // namespace topic_export
