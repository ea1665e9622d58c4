#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/deliverables.hpp"

namespace topic_export::testing {

// The answers the tests hold the program against, written out by hand in testing/golden/ and
// never taken from the tables the program is built from: a wrong digit or a moved field there
// fails a test.

// A row of the golden location table.
struct ExpectedLocation {
    std::string step;
    std::uint16_t location = 0;      // in topic-export
    std::uint16_t location_386 = 0;  // in topic-export-386
};
// Every row, in program order.
const std::vector<ExpectedLocation>& expected_locations();
// The location a deliverable's failure report must name a step by.
std::uint16_t expected_location(Step step, const Deliverable& deliverable);
// The name of a step as the tables spell it.
std::string_view step_name(Step step);

// A record of one layout, byte for byte, with the fields it holds (padding included).
struct GoldenRecord {
    std::string layout;
    std::string bytes;
    std::vector<std::pair<std::string, std::string>> fields;
    const std::string& field(std::string_view name) const;
};
const GoldenRecord& golden_record(std::string_view layout);

}  // namespace topic_export::testing
