#pragma once

#include "export/steps.hpp"
#include "services/lifecycle/deliverable.hpp"

namespace topic_export {

// The two deliverables built from these sources: the 80286 one and the 80386 one.
extern const Deliverable topic_export_deliverable;
extern const Deliverable topic_export_386_deliverable;

// The location number a deliverable's failure report gives for a step.
constexpr std::uint16_t location_of(const Deliverable& deliverable, Step step) {
    return deliverable.location(static_cast<std::size_t>(step));
}

}  // namespace topic_export
