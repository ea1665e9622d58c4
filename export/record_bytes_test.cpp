// The record files' numbers come from their lengths and their fields are bytes at fixed
// offsets: nothing depends on the host's byte order or word size. These cases would tell if it
// did (run on a big-endian and a 32-bit machine under emulation).
#include <gtest/gtest.h>

#include "services/files/files.hpp"

#include "export/records.hpp"
#include "testing/golden.hpp"
#include "testing/memory_dos_files.hpp"
#include "tools/installation_writer.hpp"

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

// A golden record read from a file of the drive in memory through the program's reader: each
// field is the bytes at the offset the layout of the installation's files gives it.
template <typename Record>
Record read_golden(const testing::GoldenRecord& golden) {
    testing::MemoryDosFiles dos;
    dos.add_file("C:\\GOLDEN.DAT", golden.bytes + golden.bytes);
    FileTable files(dos);
    files.open_record_file(TextValue("C:\\GOLDEN.DAT"), 1, Record::length);
    EXPECT_EQ(files.record_count(1, Record::length), 2) << golden.layout;
    Record record;
    files.read_record(1, 2, record.area());
    return record;
}

std::string text_of(FixedText field) {
    return std::string(field_text(field).bytes());
}

TEST(GoldenRecords, TheReaderFindsEachFieldWhereTheLayoutPutsIt) {
    const auto& paths = testing::golden_record("SystemPathsRecord");
    EXPECT_EQ(paths.bytes.size(), 360u);
    EXPECT_EQ(text_of(read_golden<SystemPathsRecord>(paths).data_directory()),
              paths.field("data_directory"));

    const auto& row = testing::golden_record("TopicRow");
    EXPECT_EQ(row.bytes.size(), 131u);
    TopicRow topic = read_golden<TopicRow>(row);
    EXPECT_EQ(text_of(topic.file_name()), row.field("file_name"));
    EXPECT_EQ(text_of(topic.topic_letter()), row.field("topic_letter"));

    const auto& entry = testing::golden_record("FileEntry");
    EXPECT_EQ(entry.bytes.size(), 582u);
    FileEntry file = read_golden<FileEntry>(entry);
    EXPECT_EQ(text_of(file.description()), entry.field("description"));
    EXPECT_EQ(text_of(file.file_name()), entry.field("file_name"));
}

TEST(GoldenRecords, TheFixturesWriteTheGoldenBytes) {
    EXPECT_EQ(tools::paths_record("C:\\MORQ\\DATA"),
              testing::golden_record("SystemPathsRecord").bytes);
    EXPECT_EQ(tools::topic_row("FILES", 'F'), testing::golden_record("TopicRow").bytes);
    EXPECT_EQ(tools::file_entry("README.TXT", "Read this first"),
              testing::golden_record("FileEntry").bytes);
}

}  // namespace
}  // namespace topic_export
