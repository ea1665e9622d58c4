#pragma once

#include <cstdint>

namespace topic_export {

// The failure that ends the program. Services raise it with the failure number only; the
// lifecycle adds the location of the step the main flow was at when it reaches the report.
struct RunError {
    std::uint8_t number = 0;
    std::uint16_t location = 0;
};

// The failure numbers the program's own checks raise, in one place (the host's errors reach
// theirs through the failure tables of the file services).
namespace failure_numbers {
inline constexpr std::uint8_t bad_record_length = 5;
inline constexpr std::uint8_t count_out_of_range = 6;
inline constexpr std::uint8_t no_memory = 7;
inline constexpr std::uint8_t zero_record_length = 11;
inline constexpr std::uint8_t store_full = 14;
inline constexpr std::uint8_t text_too_long = 15;
inline constexpr std::uint8_t internal_failure = 51;
inline constexpr std::uint8_t not_open = 52;
inline constexpr std::uint8_t file_not_found = 53;
inline constexpr std::uint8_t not_a_record_file = 54;
inline constexpr std::uint8_t already_open = 55;
inline constexpr std::uint8_t device_write_short = 57;
inline constexpr std::uint8_t area_too_large = 59;
inline constexpr std::uint8_t disk_full = 61;
inline constexpr std::uint8_t bad_record_number = 63;
inline constexpr std::uint8_t bad_file_name = 64;
inline constexpr std::uint8_t path_not_found = 76;
inline constexpr std::uint8_t communication_port = 244;
inline constexpr std::uint8_t no_text_screen = 244;
}  // namespace failure_numbers

// Thrown by the console when it acts on a break request: the program then ends silently.
struct BreakEnd {};

}  // namespace topic_export
