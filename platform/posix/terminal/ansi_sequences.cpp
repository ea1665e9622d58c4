/*
 * Builds the colour and cursor sequences sent to the terminal and parses the numbers in its
 * reports. The parser accepts a parameter string whole or not at all, so a caller never sees part
 * of a malformed report.
 */
#include "platform/posix/terminal/ansi_sequences.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace topic_export::platform {
namespace {

// A number of a terminal's answer; one too large for an int reads as the largest.
int bounded_number(const std::string& digits) {
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars leaves `number` untouched on overflow, so without this case it would read as 0.
    return error == std::errc::result_out_of_range ? std::numeric_limits<int>::max() : number;
}

}  // namespace

std::string sgr_of(std::uint8_t attribute) {
    // PC colour order: black, blue, green, cyan, red, magenta, brown, light grey.
    static constexpr std::array<int, 8> ansi{0, 4, 2, 6, 1, 5, 3, 7};
    const int foreground = ansi[attribute & 7];
    const int background = ansi[(attribute >> 4) & 7];
    // The leading 0 clears the brightness of the pen before. For 0x1F, the low bits 7 give 37, bit
    // 3 adds 1, and the high bits 1 map to 4, giving 44.
    std::string sgr = "\x1b[0;";
    if (attribute & 0x08) sgr += "1;";
    sgr += std::to_string(30 + foreground) + ";" + std::to_string(40 + background) + "m";
    return sgr;
}

std::string cup_of(CellPosition cell) {
    return "\x1b[" + std::to_string(cell.row) + ";" + std::to_string(cell.column) + "H";
}

std::optional<std::vector<int>> numbers_of(std::string_view parameters) {
    std::vector<int> numbers;
    for (;;) {
        const std::size_t digits = std::min(parameters.find(';'), parameters.size());
        const std::string_view number = parameters.substr(0, digits);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        numbers.push_back(bounded_number(std::string(number)));
        // "1;" does not end here: its separator leaves an empty rest, which the next round
        // refuses.
        if (digits == parameters.size()) return numbers;
        parameters.remove_prefix(digits + 1);
    }
}

}  // namespace topic_export::platform
