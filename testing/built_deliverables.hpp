#pragma once

#include <array>
#include <string_view>

#include "export/deliverables.hpp"
#include "testing/golden.hpp"

namespace topic_export::testing {

// A built executable and the deliverable it is.
struct BuiltDeliverable {
    const char* binary;
    const Deliverable& deliverable;
    std::string_view name() const { return deliverable.name; }
    // The location its report must name a step by (the golden table).
    std::uint16_t location(Step step) const { return expected_location(step, deliverable); }
};

inline const std::array<BuiltDeliverable, 2> built_deliverables{{
    {TOPIC_EXPORT_BINARY, topic_export_deliverable},
    {TOPIC_EXPORT_386_BINARY, topic_export_386_deliverable},
}};

}  // namespace topic_export::testing
