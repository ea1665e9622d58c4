#pragma once

#include <cstdint>
#include <string>

#include "export/deliverables.hpp"
#include "services/lifecycle/program.hpp"

namespace topic_export::testing {

// The report a deliverable shows for failure `number` at `step`: "Error 76 at pgm-ctr: 363".
inline std::string report_at(std::uint8_t number, Step step,
                             const Deliverable& deliverable = topic_export_deliverable) {
    return failure_report(RunError{number, location_of(deliverable, step)});
}

}  // namespace topic_export::testing
