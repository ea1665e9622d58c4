#pragma once

#include <cstdint>

namespace topic_export {

// The failure that ends the program. Services raise it with the failure number only; the
// lifecycle adds the location of the step the main flow was at when it reaches the report.
struct RunError {
    std::uint8_t number = 0;
    std::uint16_t location = 0;
};

// Thrown by the console when it acts on a break request: the program then ends silently.
struct BreakEnd {};

}  // namespace topic_export
