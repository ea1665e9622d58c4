/*
 * Builds fixed-length binary records in memory and writes byte strings to files. Each builder
 * starts from a record of zeros and lays its text fields over it at the offsets of the record's
 * type. Widths count bytes, so text must already be in its stored encoding.
 */
#include "tools/installation_writer.hpp"

#include <fstream>
#include <stdexcept>

#include "export/records.hpp"

namespace topic_export::tools {
namespace {

// Replaces exactly `width` bytes, so the record keeps its length and later offsets stay valid.
// With width 8, "FILES" gains three blanks and a ten-byte name loses its last two.
void put_field(std::string& record, std::size_t offset, std::size_t width, std::string_view text) {
    std::string field(text.substr(0, width));
    field.resize(width, ' ');
    record.replace(offset, width, field);
}

}  // namespace

std::string paths_record(std::string_view data_directory) {
    std::string record(SystemPathsRecord::length, '\0');
    put_field(record, SystemPathsRecord::data_directory_offset,
              SystemPathsRecord::data_directory_width, data_directory);
    return record;
}

std::string topic_row(std::string_view file_name, char topic_letter) {
    std::string record(TopicRow::length, '\0');
    put_field(record, TopicRow::file_name_offset, TopicRow::file_name_width, file_name);
    put_field(record, TopicRow::topic_letter_offset, TopicRow::topic_letter_width,
              std::string_view(&topic_letter, 1));
    return record;
}

std::string file_entry(std::string_view file_name, std::string_view description) {
    std::string record(FileEntry::length, '\0');
    put_field(record, FileEntry::description_offset, FileEntry::description_width, description);
    put_field(record, FileEntry::file_name_offset, FileEntry::file_name_width, file_name);
    return record;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, as the stream stays in its failed state.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace topic_export::tools
