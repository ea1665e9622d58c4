#pragma once

#include <cstdint>

#include "platform/dos_files.hpp"

namespace topic_export {

// DOS extended error code to failure number (codes above 33 give 75).
std::uint8_t system_failure_number(std::uint16_t extended_code);
// A failing call's own code under DOS 2 (codes of 19 and above give 70).
std::uint8_t early_system_failure_number(std::uint16_t code);
// Critical-error code of the hardware-failure path to failure number.
std::uint8_t hardware_failure_number(std::uint8_t critical_code);

// The failure number of the last failed call.
std::uint8_t failure_number(const platform::DosError& error, std::uint8_t version_major);

}  // namespace topic_export
