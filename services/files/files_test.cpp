// The file table on a drive in memory: what it makes of DOS's answers holds on every host.
#include "services/files/files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>

#include "services/files/failure_tables.hpp"
#include "testing/forwarding_files.hpp"
#include "testing/memory_dos_files.hpp"
#include "testing/reports.hpp"

namespace topic_export {
namespace {

using testing::failure_of;

class Files : public ::testing::Test {
  protected:
    Files() : files(dos) {}

    // The table keeps a reference to the drive, so the drive is declared first: it is then built
    // before the table and destroyed after it.
    testing::MemoryDosFiles dos;
    FileTable files;
};

TEST_F(Files, AMissingRecordFileIsCreatedEmptyAndReadsAsZeros) {
    files.open_record_file(TextValue("C:\\syspaths.cfg"), 1, 360);
    EXPECT_EQ(dos.file("C:\\SYSPATHS.CFG"), "");
    EXPECT_EQ(files.record_count(1, 360), 0);
    std::array<std::uint8_t, 360> record;
    // The file is empty, so record 1 lies past its end. Bytes other than zero beforehand make the
    // check count: a read that left the area alone would still show 0xAA.
    record.fill(0xAA);
    files.read_record(1, 1, record);
    EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](std::uint8_t b) { return b == 0; }));
}

// The file has 3 * 131 + 50 = 443 bytes, and 443 / 131 gives 3 whole records. Record n starts at
// (n - 1) * 131: record 4 starts at 393 and finds 50 bytes, the other 81 being zeros, while record
// 9 starts at 1048, past the end, and is zeros throughout.
TEST_F(Files, APartialLastRecordIsNotCountedAndReadsZeroFilled) {
    std::string bytes;
    for (int row = 0; row < 3; ++row) bytes += std::string(131, static_cast<char>('a' + row));
    bytes += std::string(50, 'z');
    dos.add_file("C:\\database.cfg", bytes);
    files.open_record_file(TextValue("C:\\DATABASE.CFG"), 2, 131);
    EXPECT_EQ(files.file_length(2), 443);
    EXPECT_EQ(files.record_count(2, 131), 3);
    std::array<std::uint8_t, 131> row{};
    files.read_record(2, 2, row);
    EXPECT_EQ(std::string(row.begin(), row.end()), std::string(131, 'b'));
    files.read_record(2, 4, row);
    EXPECT_EQ(std::string(row.begin(), row.end()), std::string(50, 'z') + std::string(81, '\0'));
    // The area still holds the bytes of record 4 here, so the check also shows that a read past
    // the end clears them.
    files.read_record(2, 9, row);
    EXPECT_EQ(std::string(row.begin(), row.end()), std::string(131, '\0'));
}

// 131 * 32768 = 4292608 bytes is the first length whose count does not fit a signed 16-bit number,
// and it fails with 6. One byte less leaves 32767 whole records and 130 bytes over, which is still
// counted.
TEST_F(Files, RecordCountsAtTheLimitOfSixteenBits) {
    dos.add_file("C:\\BELOW.CFG", std::string(4'292'607, '\0'));
    dos.add_file("C:\\AT.CFG", std::string(4'292'608, '\0'));
    files.open_record_file(TextValue("C:\\BELOW.CFG"), 1, 131);
    files.open_record_file(TextValue("C:\\AT.CFG"), 2, 131);
    EXPECT_EQ(files.record_count(1, 131), 32767);
    EXPECT_EQ(failure_of([&] { files.record_count(2, 131); }), 6);
}

// Number 3 is a record file and number 4 a listing, both open throughout, and number 1 is kept
// free. The steps use these three states to bring about the failures of a free number, of the
// wrong kind of file and of a number in use.
TEST_F(Files, FailureNumbersOfTheOperations) {
    dos.add_file("C:\\data.dat", std::string(582, 'x'));
    dos.add_directory("C:\\folder");
    files.open_record_file(TextValue("C:\\DATA.DAT"), 3, 582);
    files.open_listing_file(TextValue("C:\\OUT.BBS"), 4);
    std::array<std::uint8_t, 582> entry{};
    std::array<std::uint8_t, 600> too_large{};
    struct Case {
        const char* what;
        std::function<void()> step;
        std::uint8_t number;
    };
    // A record length of 0 is failure 5 at an open but 11 in a count. A name that begins with NUL
    // does not count as the empty name of failure 64; it fails with 76. Its literal needs the
    // explicit length 2, as a string made from the pointer alone would stop at the NUL.
    const std::vector<Case> cases{
        {"record length 0", [&] { files.open_record_file(TextValue("C:\\A"), 1, 0); }, 5},
        {"count with length 0", [&] { FileTable::count_records(10, 0); }, 11},
        {"length of a free number", [&] { files.file_length(1); }, 52},
        {"read from a free number", [&] { files.read_record(1, 1, entry); }, 52},
        {"write to a free number", [&] { files.write_text(1, TextValue("x")); }, 52},
        {"blanks to a free number", [&] { files.write_blanks(1, 4); }, 52},
        {"line end to a free number", [&] { files.end_listing_line(1); }, 52},
        {"read from a listing", [&] { files.read_record(4, 1, entry); }, 54},
        {"number already open", [&] { files.open_record_file(TextValue("C:\\B"), 3, 10); }, 55},
        {"listing number already open", [&] { files.open_listing_file(TextValue("C:\\B"), 4); },
         55},
        {"area larger than the record", [&] { files.read_record(3, 1, too_large); }, 59},
        {"record 0", [&] { files.read_record(3, 0, entry); }, 63},
        {"negative record", [&] { files.read_record(3, -1, entry); }, 63},
        {"empty name", [&] { files.open_record_file(TextValue(""), 1, 10); }, 64},
        {"wildcard *", [&] { files.open_record_file(TextValue("C:\\*.DAT"), 1, 10); }, 64},
        {"wildcard ?", [&] { files.open_listing_file(TextValue("C:\\A?.BBS"), 1); }, 64},
        {"communication port", [&] { files.open_record_file(TextValue("COM2:X"), 1, 10); }, 244},
        {"missing directory, record",
         [&] { files.open_record_file(TextValue("C:\\NO\\A"), 1, 10); }, 76},
        {"missing directory, listing", [&] { files.open_listing_file(TextValue("C:\\NO\\A"), 1); },
         76},
        {"name that begins with NUL",
         [&] { files.open_record_file(TextValue(std::string("\0A", 2)), 1, 10); }, 76},
        {"directory as a listing", [&] { files.open_listing_file(TextValue("C:\\FOLDER"), 1); },
         75},
        {"no printer", [&] { files.open_listing_file(TextValue("C:\\LPT1"), 1); }, 71},
        {"another drive", [&] { files.open_listing_file(TextValue("D:\\A"), 1); }, 68},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(failure_of(test.step), test.number) << test.what;
        // The cases share one table, so a step that did open number 1 would make later opens of it
        // fail with 55. After a step that failed as expected the number is free, and closing it
        // does nothing.
        files.close_file(1);
    }
}

TEST_F(Files, AFailedOpenLeavesTheNumberFree) {
    EXPECT_EQ(failure_of([&] { files.open_listing_file(TextValue("C:\\NO\\A.BBS"), 4); }), 76);
    EXPECT_FALSE(files.is_open(4));
    files.open_listing_file(TextValue("C:\\A.BBS"), 4);
    EXPECT_TRUE(files.is_open(4));
}

// A line is 12 + 4 + 64 bytes and CR LF, so 82. The 12 bytes of the name include a NUL and a
// blank: write_text has to go by the length, as stopping at the NUL would write 10.
TEST_F(Files, AListingIsEmptiedOnOpenAndWrittenItemByItem) {
    dos.add_file("C:\\FILES.BBS", std::string(1000, 'o'));
    files.open_listing_file(TextValue("c:\\files.bbs"), 4);
    EXPECT_EQ(dos.file("C:\\FILES.BBS"), "");
    for (int line = 0; line < 3; ++line) {
        files.write_text(4, TextValue(std::string("README.TXT\0 ", 12)));
        files.write_blanks(4, 4);
        files.write_text(4, TextValue(std::string(64, 'd')));
        files.end_listing_line(4);
        // Nothing is held back: the file has every item at once.
        EXPECT_EQ(dos.file("C:\\FILES.BBS")->size(), static_cast<std::size_t>(82 * (line + 1)));
    }
    files.write_blanks(4, 256);  // the low 8 bits: nothing
    files.write_text(4, TextValue());
    files.close_file(4);
    const std::string listing = dos.file("C:\\FILES.BBS").value_or("");
    // Three lines of 82 bytes are 246, so the 256 blanks and the empty text have added nothing.
    ASSERT_EQ(listing.size(), 246u);
    EXPECT_EQ(listing.substr(0, 82),
              std::string("README.TXT\0 ", 12) + "    " + std::string(64, 'd') + "\r\n");
}

// The names reach a device in different ways: prepare_file_name turns the device word NULL: into
// NUL, while the others go on as names, one with a directory and one with an extension. Opening
// and writing succeed; reading a record fails with 54.
TEST_F(Files, DevicesHaveLengthZeroAndNoRecords) {
    std::array<std::uint8_t, 10> area{};
    for (const char* name : {"NULL:", "C:\\NUL", "nul.dat", "CLOCK$"}) {
        files.open_record_file(TextValue(name), 1, 10);
        EXPECT_EQ(files.file_length(1), 0) << name;
        EXPECT_EQ(failure_of([&] { files.read_record(1, 1, area); }), 54) << name;
        files.close_file(1);
        files.open_listing_file(TextValue(name), 4);
        files.write_text(4, TextValue("goes nowhere"));
        files.close_file(4);
    }
}

TEST_F(Files, ClosingAFreeNumberDoesNothing) {
    EXPECT_NO_THROW(files.close_file(3));
    EXPECT_NO_THROW(files.close_all_files());
}

// A read fault, as a host gives it through the hardware-failure path (critical code 11).
class FaultyReads final : public testing::ForwardingFiles {
  public:
    using ForwardingFiles::ForwardingFiles;
    // No value means that the read failed, and last_error then gives the reason. Opening is not
    // replaced, so the test gets as far as the read.
    std::optional<std::uint32_t> read(platform::Handle, std::span<std::uint8_t>) override {
        return std::nullopt;
    }
    platform::DosError last_error() const override { return platform::DosError{30, 11}; }
};

TEST_F(Files, AReadFaultGoesThroughTheHardwareTable) {
    dos.add_file("C:\\DATA.DAT", std::string(582, 'x'));
    FaultyReads faulty(dos);
    FileTable table(faulty);
    table.open_record_file(TextValue("C:\\DATA.DAT"), 3, 582);
    std::array<std::uint8_t, 582> entry{};
    EXPECT_EQ(failure_of([&] { table.read_record(3, 1, entry); }), 72);
}

// Notes which handles are closed, in order.
class ClosingNoted final : public testing::ForwardingFiles {
  public:
    using ForwardingFiles::ForwardingFiles;
    // The handle is noted before the outcome is settled, so an attempt that fails is in the list
    // too. A failing close does not reach the inner drive.
    bool close(platform::Handle h) override {
        closed.push_back(h);
        return fail_closing ? false : inner_.close(h);
    }
    platform::DosError last_error() const override {
        return fail_closing ? platform::DosError{6, std::nullopt} : inner_.last_error();
    }

    std::vector<platform::Handle> closed;
    bool fail_closing = false;
};

// The order is read from the handles: a later open has a larger one, so falling values mean that
// the last file was closed first. In the second part file 2 comes first, fails with 51 and is
// still taken out of the table, while file 1 stays open.
TEST_F(Files, CloseAllClosesTheMostRecentFirstAndStopsAtAFailure) {
    ClosingNoted noted(dos);
    FileTable table(noted);
    table.open_record_file(TextValue("C:\\ONE"), 1, 10);
    table.open_record_file(TextValue("C:\\TWO"), 2, 10);
    table.open_listing_file(TextValue("C:\\FOUR"), 4);
    table.close_all_files();
    ASSERT_EQ(noted.closed.size(), 3u);
    EXPECT_GT(noted.closed[0], noted.closed[1]);
    EXPECT_GT(noted.closed[1], noted.closed[2]);

    table.open_record_file(TextValue("C:\\ONE"), 1, 10);
    table.open_record_file(TextValue("C:\\TWO"), 2, 10);
    noted.fail_closing = true;
    EXPECT_EQ(failure_of([&] { table.close_all_files(); }), 51);
    EXPECT_FALSE(table.is_open(2));
    EXPECT_TRUE(table.is_open(1));  // not reached
    // Closing still fails at this point, yet the call throws nothing and number 1 is free
    // afterwards.
    table.close_all_silently();
    EXPECT_FALSE(table.is_open(1));
}

TEST(PrepareFileName, UpperCasesLettersOnlyAndRefusesWhatWouldMisleadTheHost) {
    struct Case {
        std::string name;
        std::string prepared;     // when it is accepted
        std::uint8_t number = 0;  // when it fails
    };
    // The limit of 255 bytes applies to the part before the first NUL: 10 letters, a NUL and 300
    // more give the 10 letters, while 256 letters fail with 76. A device word needs its colon and
    // has to come first, so NULL without one and NULL: after a blank stay names.
    const std::vector<Case> cases{
        {"c:\\..|evil{}~.dat", "C:\\..|EVIL{}~.DAT"},  // a-z only: "|" never becomes a backslash
        {"c:\\quiz.dat", "C:\\QUIZ.DAT"},
        {std::string("FILES\0\\junk", 11), "FILES"},
        {std::string("A\0*", 3), "", 64},  // wildcards count before the cut at a NUL
        {std::string("A\0?", 3), "", 64},
        {"C:\\A\x1b[2J.DAT", "", 64},
        {"C:\\BELL\x07.BBS", "", 64},
        {std::string(255, 'A'), std::string(255, 'A')},
        {std::string(256, 'A'), "", 76},  // cut, it would name another file
        {std::string(10, 'A') + std::string(1, '\0') + std::string(300, 'A'), std::string(10, 'A')},
        // Every device word, whatever follows it; a word that is none is a name.
        {"NULL:", "NUL"},
        {"KYBD:X", "NUL"},
        {"SCRN:", "NUL"},
        {"cons:", "NUL"},
        {"LPT1:", "NUL"},
        {"LPT2:A.DAT", "NUL"},
        {"LPT3:", "NUL"},
        {"LPT4:", "LPT4:"},
        {"NULL", "NULL"},
        {" NULL:", " NULL:"},
        {"COM5:", "COM5:"},
        {"COM1:", "", 244},
        {"COM2:X", "", 244},
        {"COM3:", "", 244},
        {"COM4:", "", 244},
    };
    for (const auto& test : cases) {
        std::string prepared;
        const std::uint8_t number =
            failure_of([&] { prepared = prepare_file_name(TextValue(test.name)); });
        EXPECT_EQ(number, test.number) << test.name;
        EXPECT_EQ(prepared, test.prepared) << test.name;
    }
}

TEST(FailureTables, MapDosCodesToFailureNumbers) {
    struct Case {
        platform::DosError error;
        std::uint8_t version;
        std::uint8_t number;
    };
    // The inner braces hold the extended code and, where there is one, the critical code. The
    // critical code can decide: 34 alone gives 75, but 34 with 15 gives 51.
    const std::vector<Case> cases{
        {{2, {}}, 5, 53},  {{3, {}}, 5, 76},  {{4, {}}, 5, 67},  {{5, {}}, 5, 75},
        {{8, {}}, 5, 7},   {{15, {}}, 5, 68}, {{17, {}}, 5, 74}, {{28, {}}, 5, 27},
        {{31, {}}, 5, 57}, {{32, {}}, 5, 70}, {{33, {}}, 5, 70}, {{34, {}}, 5, 75},
        {{80, {}}, 5, 75}, {{0, {}}, 5, 51},  {{9, {}}, 5, 241}, {{19, {}}, 2, 70},
        {{25, {}}, 2, 70}, {{18, {}}, 2, 53}, {{30, 11}, 5, 72}, {{19, 0}, 5, 70},
        {{21, 2}, 5, 71},  {{28, 9}, 5, 27},  {{34, 15}, 5, 51}, {{31, 12}, 5, 57},
    };
    for (const auto& [error, version, number] : cases) {
        // 99 stands in the message for a missing critical code; no case has it as a real one.
        EXPECT_EQ(failure_number(error, version), number)
            << error.extended_code << "/" << int{error.critical_code.value_or(99)};
    }
}

}  // namespace
}  // namespace topic_export
