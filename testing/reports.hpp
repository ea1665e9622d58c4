#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "export/deliverables.hpp"
#include "services/lifecycle/program.hpp"
#include "testing/golden.hpp"

namespace topic_export::testing {

// The report a deliverable must show for failure `number` at `step`, its location from the
// golden table: "Error 76 at pgm-ctr: 363".
inline std::string report_at(std::uint8_t number, Step step,
                             const Deliverable& deliverable = topic_export_deliverable) {
    return failure_report(RunError{number, expected_location(step, deliverable)});
}

// The failure number a step ends with, 0 when it ends well.
inline std::uint8_t failure_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const RunError& failure) {
        return failure.number;
    }
    return 0;
}

}  // namespace topic_export::testing
