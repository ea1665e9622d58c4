/*
 * Parses the golden texts built into the test program into location rows and records, and answers
 * lookups in them. Each text is parsed at its first lookup and kept for the rest of the run, so
 * the references handed out stay valid. A malformed location row or an unknown name throws, so a
 * gap in the golden data cannot pass for a match.
 */
#include "testing/golden.hpp"

#include <array>
#include <sstream>
#include <stdexcept>

#include "golden_text.hpp"

namespace topic_export::testing {
namespace {

// The step list is expanded to its names as strings. step_name indexes this table by a step's
// value, so the list's order must be that of the enumeration.
constexpr std::array<std::string_view, step_count> step_names{
#define TOPIC_EXPORT_STEP(name, location, location_386) #name,
#include "export/steps.def"
#undef TOPIC_EXPORT_STEP
};

// The lines of a golden text without its comments and empty lines.
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        // A comment is known by '#' in the first column only; an indented one would be parsed as
        // data.
        if (!line.empty() && line.front() != '#') lines.push_back(line);
    }
    return lines;
}

std::vector<ExpectedLocation> read_locations() {
    std::vector<ExpectedLocation> rows;
    for (const std::string& line : lines_of(golden_text::locations)) {
        std::istringstream fields(line);
        ExpectedLocation row;
        // Both numbers are read as decimal. A missing field or a number above 65535 fails the
        // extraction and so throws.
        if (!(fields >> row.step >> row.location >> row.location_386)) {
            throw std::runtime_error("a broken golden location row: " + line);
        }
        rows.push_back(row);
    }
    return rows;
}

// A "record" line opens a record, and the "field" and byte lines after it belong to that one until
// the next "record". The text must therefore begin with a "record" line, since the others use
// records.back().
std::vector<GoldenRecord> read_records() {
    std::vector<GoldenRecord> records;
    for (const std::string& line : lines_of(golden_text::records)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "record") {
            std::size_t length = 0;
            GoldenRecord record;
            words >> record.layout >> length;
            // Bytes that no later line gives stay NUL.
            record.bytes.assign(length, '\0');
            records.push_back(record);
        } else if (word == "field") {
            // The value runs from the first quote to the last, so its padding blanks are kept and
            // it may hold quotes itself.
            const auto open = line.find('"');
            const auto close = line.rfind('"');
            // Skips "field " with its blank, 6 characters, to reach the name.
            std::istringstream name_of(line.substr(6));
            std::string name;
            name_of >> name;
            records.back().fields.emplace_back(name, line.substr(open + 1, close - open - 1));
        } else {
            // The rest are byte lines: a hexadecimal offset, then hexadecimal bytes. "0010 41 42"
            // puts 'A' at byte 16 and 'B' at byte 17. at() throws when a byte lies beyond the
            // declared length.
            std::size_t at = std::stoul(word, nullptr, 16);
            for (std::string hex; words >> hex; ++at) {
                records.back().bytes.at(at) = static_cast<char>(std::stoul(hex, nullptr, 16));
            }
        }
    }
    return records;
}

}  // namespace

const std::vector<ExpectedLocation>& expected_locations() {
    static const std::vector<ExpectedLocation> rows = read_locations();
    return rows;
}

std::string_view step_name(Step step) {
    return step_names.at(static_cast<std::size_t>(step));
}

std::uint16_t expected_location(Step step, const Deliverable& deliverable) {
    for (const ExpectedLocation& row : expected_locations()) {
        if (row.step != step_name(step)) continue;
        // The deliverable's name picks the column; a name that is neither of the two throws rather
        // than falling back to one of them.
        if (deliverable.name == std::string_view("topic-export")) return row.location;
        if (deliverable.name == std::string_view("topic-export-386")) return row.location_386;
        throw std::invalid_argument("no such deliverable");
    }
    throw std::invalid_argument("a step the golden table lacks");
}

const std::string& GoldenRecord::field(std::string_view name) const {
    for (const auto& [field_name, value] : fields) {
        if (field_name == name) return value;
    }
    throw std::invalid_argument("a field the golden record lacks");
}

const GoldenRecord& golden_record(std::string_view layout) {
    static const std::vector<GoldenRecord> records = read_records();
    for (const GoldenRecord& record : records) {
        if (record.layout == layout) return record;
    }
    throw std::invalid_argument("no golden record of that layout");
}

}  // namespace topic_export::testing
