#pragma once

#include <string>
#include <vector>

namespace topic_export::testing {

// An entry of a topic's data file.
struct TestEntry {
    std::string file_name;
    std::string description;
};

// The three entries of the sample topic (a name padded with a NUL, a description with
// umlauts, one with a NUL in it) and the listing they export to.
std::vector<TestEntry> three_entries();
std::string three_entry_listing();
// A data file's bytes.
std::string data_file_of(const std::vector<TestEntry>& entries);

}  // namespace topic_export::testing
