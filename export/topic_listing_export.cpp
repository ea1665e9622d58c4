/*
 * Turns one topic row into a listing: the row's name gives both a data file and a listing file,
 * and each record of the first becomes a line of the second and a line on the screen. export_topic
 * drives the work, open_topic_records opens and counts the data file, and export_entry handles one
 * record. They share the run's file numbers, its progress and the current location, which has to
 * be set before a step runs for a failure to be reported there.
 */
#include "export/topic_listing_export.hpp"

namespace topic_export {

// A separator or a drive in a topic's file name would put the data file or the listing outside
// their directories. The name ends at its first NUL.
void refuse_names_outside_directory(const TextValue& file_name) {
    // Without a NUL, find gives npos and substr keeps the whole name.
    const std::string_view name = file_name.bytes().substr(0, file_name.bytes().find('\0'));
    if (name.find_first_of("\\/:") != std::string_view::npos) {
        throw RunError{failure_numbers::bad_file_name};
    }
}

TextValue file_in(const TextValue& directory, const TextValue& base_name,
                  const TextValue& extension) {
    static const TextValue separator("\\");
    return join_text(join_text(join_text(directory, separator), base_name), extension);
}

namespace {

// One entry of the data file: its line in the listing, then its line on the screen.
void export_entry(RunState& run, std::int32_t record, FileEntry& entry) {
    static const TextValue file_heading("File ");
    static const TextValue exported(" exported");
    constexpr int separator_blanks = 4;

    FlowServices& services = run.services;
    FileTable& files = services.files;
    at(services, Step::read_entry);
    files.read_record(data_file, record, entry.area());
    const TextValue file_name = field_text(entry.file_name());

    at(services, Step::write_entry_name);
    files.write_text(listing_file, file_name);
    at(services, Step::write_entry_separator);
    files.write_blanks(listing_file, separator_blanks);
    at(services, Step::write_entry_description);
    files.write_text(listing_file, field_text(entry.description()));
    at(services, Step::end_entry_line);
    files.end_listing_line(listing_file);
    // Counted only once the line has ended, so a failure earlier in this entry leaves the number
    // of the last complete line.
    run.progress.written = record;

    at(services, Step::show_entry_exported);
    Console& console = services.console;
    console.print_text(file_heading);
    console.next_zone();
    console.print_text(file_name);
    console.next_zone();
    console.print_text(exported);
    console.end_line();
}

}  // namespace

std::int16_t open_topic_records(RunState& run, const TextValue& topic_name, bool writes) {
    static const TextValue opened(" opened for input");
    static const TextValue count_heading("Number of records is ");
    FlowServices& services = run.services;
    Console& console = services.console;
    FileTable& files = services.files;

    at(services, Step::build_data_file_name);
    const TextValue data_name = file_in(run.data_directory, topic_name, data_extension());
    at(services, Step::open_data_file);
    // Checked before either open, and under the open step, so a bad name is reported at that
    // location.
    refuse_names_outside_directory(topic_name);
    bool data_exists = true;
    if (writes) {
        files.open_record_file(data_name, data_file, FileEntry::length);
    } else {
        data_exists = files.open_record_file_to_read(data_name, data_file, FileEntry::length);
    }

    at(services, Step::show_data_file_opened);
    console.print_text(topic_name);
    console.print_text(opened);
    console.end_line();

    at(services, Step::data_file_length);
    const std::int64_t length = data_exists ? files.file_length(data_file) : 0;
    at(services, Step::data_file_range);
    // A partial last record is not counted: 1745 bytes at 582 each give 2.
    const std::int16_t entry_count = FileTable::count_records(length, FileEntry::length);

    at(services, Step::show_entry_count);
    console.print_text(count_heading);
    console.print_number(entry_count);
    console.end_line();
    return entry_count;
}

void export_topic(RunState& run, TopicRow& row) {
    static const TextValue closed("File Closed");

    FlowServices& services = run.services;
    Console& console = services.console;
    FileTable& files = services.files;

    const TextValue topic_name = field_text(row.file_name());
    const std::int16_t entry_count = open_topic_records(run, topic_name, true);

    at(services, Step::build_listing_name);
    const TextValue listing_name = file_in(run.start_directory, topic_name, listing_extension());
    at(services, Step::create_listing_file);
    // Opened only after the data file is open and counted, so a failure there leaves an existing
    // listing untouched.
    files.open_listing_file(listing_name, listing_file);
    const std::string_view shown_name = topic_name.bytes();
    // For a name of blanks only, npos + 1 wraps to 0 and the shown name is empty. The count of
    // topics done is carried over from the old progress.
    run.progress =
        ExportProgress{std::string(shown_name.substr(0, shown_name.find_last_not_of(' ') + 1)), 0,
                       entry_count, run.progress.topics_done};

    FileEntry entry;
    // The counter is wider than the count: at 32767 entries a 16-bit one could not step past the
    // end.
    for (std::int32_t record = 1; record <= entry_count; ++record) export_entry(run, record, entry);

    at(services, Step::close_data_file);
    files.close_file(data_file);
    at(services, Step::close_listing_file);
    files.close_file(listing_file);
    // Cleared after both closes, so a failure while closing still finds the topic named in the
    // progress.
    run.progress.topic.clear();
    ++run.progress.topics_done;

    at(services, Step::show_file_closed);
    console.print_text(closed);
    console.end_line();
}

}  // namespace topic_export
