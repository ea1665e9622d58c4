#include "export/topic_survey.hpp"

#include <string>

#include "export/topic_listing_export.hpp"

namespace topic_export {
namespace {

// A stored name without the blanks that pad it, as the file system takes it.
TextValue trimmed(const TextValue& name) {
    const std::string_view bytes = name.bytes().substr(0, name.bytes().find('\0'));
    const std::size_t end = bytes.find_last_not_of(' ');
    return TextValue(bytes.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string entries_of(std::int32_t count) {
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// The records file's entry count, in words: read from its length, or why there is none.
std::string count_words(RunState& run, const TextValue& topic_name) {
    FileTable& files = run.services.files;
    try {
        refuse_names_outside_directory(topic_name);
        const TextValue data_name = file_in(run.data_directory, topic_name, data_extension());
        if (!files.open_record_file_to_read(data_name, data_file, FileEntry::length)) {
            return "no records file";
        }
        const std::int64_t length = files.file_length(data_file);
        files.close_file(data_file);
        return entries_of(FileTable::count_records(length, FileEntry::length));
    } catch (const RunError& failure) {
        try {
            files.close_file(data_file);
        } catch (const RunError&) {
            // The file's own failure is the one to tell.
        }
        return "records file unreadable (Error " + std::to_string(failure.number) + ")";
    }
}

// A listing's name as the file system takes it: the topic's name without the blanks that pad
// it, and one backslash where the start directory at a drive's root gives two.
std::string shown_listing(const RunState& run, const TextValue& topic_name) {
    std::string name(
        file_in(run.start_directory, trimmed(topic_name), listing_extension()).bytes());
    for (std::size_t doubled; (doubled = name.find("\\\\")) != std::string::npos;) {
        name.erase(doubled, 1);
    }
    return name;
}

}  // namespace

void list_topic(RunState& run, TopicRow& row) {
    Console& console = run.services.console;
    const TextValue topic_name = field_text(row.file_name());
    const std::string count = count_words(run, topic_name);
    const TextValue listing =
        file_in(run.start_directory, trimmed(topic_name), listing_extension());
    std::string line = std::string(field_text(row.topic_letter()).bytes()) + "  " +
                       std::string(topic_name.bytes()) + "  ";
    line += count;
    // The listings start in one column while the counts are short.
    if (line.size() < 36) line.append(36 - line.size(), ' ');
    console.print_text(TextValue(line + " " + shown_listing(run, topic_name)));
    console.end_line();
}

void preview_topic(RunState& run, TopicRow& row) {
    FlowServices& services = run.services;
    Console& console = services.console;
    FileTable& files = services.files;

    const TextValue topic_name = field_text(row.file_name());
    const std::int16_t entry_count = open_topic_records(run, topic_name, false);

    at(services, Step::build_listing_name);
    const TextValue listing_name = file_in(run.start_directory, topic_name, listing_extension());
    at(services, Step::create_listing_file);
    const bool listing_exists = files.file_exists(listing_name);

    FileEntry entry;
    for (std::int32_t record = 1; record <= entry_count; ++record) {
        at(services, Step::read_entry);
        files.read_record(data_file, record, entry.area());
    }
    at(services, Step::close_data_file);
    files.close_file(data_file);

    at(services, Step::show_file_closed);
    console.print_text(TextValue(
        "Would write " + shown_listing(run, topic_name) + ": " + std::to_string(entry_count) +
        " lines, " + (listing_exists ? "in place of the listing there now" : "a new listing")));
    console.end_line();
}

}  // namespace topic_export
