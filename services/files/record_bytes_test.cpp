// The record files' numbers come from their lengths and their fields are bytes at fixed
// offsets: nothing depends on the host's byte order or word size. These cases would tell if it
// did (run on a big-endian and a 32-bit machine under emulation).
#include <gtest/gtest.h>

#include "services/files/files.hpp"

namespace topic_export {
namespace {

TEST(RecordBytes, CountsAreTheLengthDividedWhateverTheByteOrder) {
    struct Case {
        std::int64_t length;
        std::int16_t record_length;
        std::int16_t count;
    };
    // 0x0102 records read in the other byte order would be 0x0201.
    for (const auto& [length, record_length, count] : std::vector<Case>{
             {582LL * 0x0102, 582, 0x0102},
             {582LL * 0x0102 + 581, 582, 0x0102},
             {131LL * 0x7FFF, 131, 0x7FFF},
             {360LL * 0x0001, 360, 1},
         }) {
        EXPECT_EQ(FileTable::count_records(length, record_length), count) << length;
    }
}

TEST(RecordBytes, ALengthBeyondTwoGibibytesIsCountedAsSuchAndRefused) {
    // 2 GiB and more: a 32-bit length would wrap to a small or negative count.
    std::uint8_t number = 0;
    try {
        FileTable::count_records((std::int64_t{1} << 31) + 582, 582);
    } catch (const RunError& failure) {
        number = failure.number;
    }
    EXPECT_EQ(number, 6);
}

}  // namespace
}  // namespace topic_export
