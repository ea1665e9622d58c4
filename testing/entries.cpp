/*
 * Supplies the sample entries, builds the listing text expected from them independently of the
 * program, and packs entries into data file bytes with the installation writer.
 */
#include "testing/entries.hpp"

#include "tools/installation_writer.hpp"

namespace topic_export::testing {

// The explicit lengths 12 and 16 keep the NULs inside the strings; without them the text would end
// at the NUL.
std::vector<TestEntry> three_entries() {
    return {
        {"README.TXT", "Read this first"},
        {std::string("PKZ204G.EXE\0", 12), "PKZIP archiver \x84\x94\x81"},
        {"TELIX.ZIP", std::string("Terminal\0program", 16)},
    };
}

std::string three_entry_listing() {
    auto pad = [](std::string text, std::size_t width) {
        text.resize(width, ' ');
        return text;
    };
    std::string listing;
    for (const auto& entry : three_entries()) {
        // Each line is 12 + 4 + 64 + 2 = 82 bytes; a NUL counts as a character of its field.
        listing += pad(entry.file_name, 12) + "    " + pad(entry.description, 64) + "\r\n";
    }
    return listing;
}

std::string data_file_of(const std::vector<TestEntry>& entries) {
    std::string bytes;
    for (const auto& entry : entries)
        bytes += tools::file_entry(entry.file_name, entry.description);
    return bytes;
}

}  // namespace topic_export::testing
