#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.hpp"
#include "services/lifecycle/steps.hpp"

namespace topic_export {

// What makes one deliverable of the program differ from the other: its start-up requirements
// and the location numbers of its steps.
struct Deliverable {
    std::string_view name;
    std::uint32_t memory_requirement;
    platform::ProcessorClass processor_requirement;
    std::string_view processor_refusal;
    LocationTable locations;
};

extern const Deliverable topic_export_deliverable;
extern const Deliverable topic_export_386_deliverable;

}  // namespace topic_export
