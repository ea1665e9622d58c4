#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace topic_export {

// The steps of the program that can fail, in program order (export/steps.def).
enum class Step : std::uint8_t {
#define TOPIC_EXPORT_STEP(name, location, location_386) name,
#include "export/steps.def"
#undef TOPIC_EXPORT_STEP
    count  // not a step: how many there are
};

inline constexpr std::size_t step_count = static_cast<std::size_t>(Step::count);

// A deliverable's location numbers, one per step, in step order.
using LocationTable = std::array<std::uint16_t, step_count>;

inline constexpr LocationTable topic_export_locations{
#define TOPIC_EXPORT_STEP(name, location, location_386) location,
#include "export/steps.def"
#undef TOPIC_EXPORT_STEP
};

inline constexpr LocationTable topic_export_386_locations{
#define TOPIC_EXPORT_STEP(name, location, location_386) location_386,
#include "export/steps.def"
#undef TOPIC_EXPORT_STEP
};

}  // namespace topic_export
