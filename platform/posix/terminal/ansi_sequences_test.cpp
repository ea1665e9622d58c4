/*
 * Checks the exact bytes of pens and cursor placement, and which report parameters parse or are
 * refused.
 */
#include "platform/posix/terminal/ansi_sequences.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace topic_export::platform {
namespace {

TEST(AnsiSequences, PensInThePcsColourOrder) {
    EXPECT_EQ(sgr_of(0x07), "\x1b[0;37;40m");    // light grey on black
    EXPECT_EQ(sgr_of(0x1F), "\x1b[0;1;37;44m");  // bright white on blue
    EXPECT_EQ(sgr_of(0x4E), "\x1b[0;1;33;41m");  // yellow (bright brown) on red
    // The cell is given as column, row, but the sequence carries the row first.
    EXPECT_EQ(cup_of({80, 25}), "\x1b[25;80H");
}

TEST(AnsiSequences, TheNumbersOfAReport) {
    EXPECT_EQ(numbers_of("24;1"), (std::vector<int>{24, 1}));
    EXPECT_EQ(numbers_of("25"), (std::vector<int>{25}));
    EXPECT_EQ(numbers_of("99999999999;1"), (std::vector<int>{std::numeric_limits<int>::max(), 1}));
    // Empty numbers at either end, a letter, a private marker and a colon each refuse the whole
    // text.
    for (const auto* not_numbers : {"", ";1", "1;", "1;x", "?25", "1:2"}) {
        EXPECT_EQ(numbers_of(not_numbers), std::nullopt) << not_numbers;
    }
}

}  // namespace
}  // namespace topic_export::platform
