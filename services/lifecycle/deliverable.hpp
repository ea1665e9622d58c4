#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine.hpp"

namespace topic_export {

// What makes one deliverable of the program differ from another: its name, its start-up
// requirements and the location number of each step of its flow (indexed by the step's
// number; the flow names its steps).
struct Deliverable {
    std::string_view name;
    std::uint32_t memory_requirement;
    platform::ProcessorClass processor_requirement;
    std::string_view processor_refusal;
    std::span<const std::uint16_t> locations;

    // 0, which a report leaves out, for a step the table does not hold.
    constexpr std::uint16_t location(std::size_t step) const {
        return step < locations.size() ? locations[step] : 0;
    }
};

}  // namespace topic_export
