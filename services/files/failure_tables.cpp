#include "services/files/failure_tables.hpp"

#include <array>

namespace topic_export {
namespace {

// Indexed by the DOS extended error code.
constexpr std::array<std::uint8_t, 34> extended_error_numbers{
    51,   // 0 none
    75,   // 1 invalid function
    53,   // 2 file not found
    76,   // 3 path not found
    67,   // 4 too many open files
    75,   // 5 access denied
    51,   // 6 invalid handle
    241,  // 7 memory control blocks destroyed
    7,    // 8 insufficient memory
    241,  // 9 invalid memory block address
    241,  // 10 invalid environment
    51,   // 11 invalid format
    51,   // 12 invalid access code
    51,   // 13 invalid data
    68,   // 14 reserved
    68,   // 15 invalid drive
    75,   // 16 attempt to remove the current directory
    74,   // 17 not the same device
    53,   // 18 no more files
    70,   // 19 write-protected disk
    68,   // 20 invalid unit
    71,   // 21 drive not ready
    51,   // 22 invalid command
    72,   // 23 data error (CRC)
    51,   // 24 bad request structure length
    72,   // 25 seek error
    72,   // 26 invalid media type
    72,   // 27 sector not found
    27,   // 28 printer out of paper
    72,   // 29 write fault
    72,   // 30 read fault
    57,   // 31 general failure
    70,   // 32 sharing violation
    70,   // 33 lock violation
};
constexpr std::uint8_t beyond_extended_table = 75;
constexpr std::uint8_t beyond_early_table = 70;

// Indexed by the critical-error code; 13 to 15 give 51.
constexpr std::array<std::uint8_t, 16> critical_error_numbers{
    70,  // 0 write-protected disk
    68,  // 1 invalid unit
    71,  // 2 drive not ready
    51,  // 3 invalid command
    72,  // 4 data error
    51,  // 5 bad request length
    72,  // 6 seek error
    72,  // 7 invalid media type
    72,  // 8 sector not found
    27,  // 9 printer out of paper
    72,  // 10 write fault
    72,  // 11 read fault
    57,  // 12 general failure
    51, 51, 51,
};

}  // namespace

std::uint8_t system_failure_number(std::uint16_t extended_code) {
    return extended_code < extended_error_numbers.size() ? extended_error_numbers[extended_code]
                                                         : beyond_extended_table;
}

std::uint8_t early_system_failure_number(std::uint16_t code) {
    return code < 19 ? extended_error_numbers[code] : beyond_early_table;
}

std::uint8_t hardware_failure_number(std::uint8_t critical_code) {
    return critical_error_numbers[critical_code & 0x0F];
}

std::uint8_t failure_number(const platform::DosError& error, std::uint8_t version_major) {
    if (error.critical_code) return hardware_failure_number(*error.critical_code);
    return version_major >= 3 ? system_failure_number(error.extended_code)
                              : early_system_failure_number(error.extended_code);
}

}  // namespace topic_export
