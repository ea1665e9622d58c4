#include "services/files/files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/posix/host_files.hpp"
#include "services/files/current_directory.hpp"
#include "services/files/failure_tables.hpp"
#include "testing/forwarding_files.hpp"
#include "testing/session.hpp"
#include "testing/temporary_directory.hpp"

namespace topic_export {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

using testing::nobody;

void make_file(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void make_sparse(const fs::path& path, off_t length) {
    make_file(path, "");
    fs::resize_file(path, static_cast<std::uintmax_t>(length));
}

std::uint8_t failure_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const RunError& failure) {
        return failure.number;
    }
    return 0;
}

// Runs `body` in a child process, as the unprivileged user when asked, and gives its exit code.
int in_child(const std::function<int()>& body, bool unprivileged,
             std::optional<rlim_t> file_size = {}) {
    const pid_t child = fork();
    if (child == 0) {
        if (file_size) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*file_size, *file_size};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Permission bits bind every user but root; another user is bound already.
        if (unprivileged && geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(250);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

class Files : public ::testing::Test {
  protected:
    Files() : dos(drives_for(temp.path())), files(dos) {}

    static platform::DriveMap drives_for(const fs::path& root) {
        platform::DriveMap drives;
        drives.roots[2] = root.string();
        drives.roots[3] = "/dev";
        return drives;
    }

    testing::TemporaryDirectory temp;
    platform::HostDosFiles dos;
    FileTable files;
};

TEST_F(Files, AMissingRecordFileIsCreatedEmptyAndReadsAsZeros) {
    files.open_record_file(TextValue("C:\\syspaths.cfg"), 1, 360);
    EXPECT_TRUE(fs::exists(temp / "SYSPATHS.CFG"));  // names reach the host upper-cased
    EXPECT_EQ(files.record_count(1, 360), 0);
    std::array<std::uint8_t, 360> record;
    record.fill(0xAA);
    files.read_record(1, 1, record);
    EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST_F(Files, APartialLastRecordIsNotCountedAndReadsZeroFilled) {
    std::string bytes;
    for (int row = 0; row < 3; ++row) bytes += std::string(131, static_cast<char>('a' + row));
    bytes += std::string(50, 'z');
    make_file(temp / "database.cfg", bytes);
    files.open_record_file(TextValue("C:\\DATABASE.CFG"), 2, 131);
    EXPECT_EQ(files.file_length(2), 443);
    EXPECT_EQ(files.record_count(2, 131), 3);
    std::array<std::uint8_t, 131> row{};
    files.read_record(2, 2, row);
    EXPECT_EQ(std::string(row.begin(), row.end()), std::string(131, 'b'));
    files.read_record(2, 4, row);
    EXPECT_EQ(std::string(row.begin(), row.end()), std::string(50, 'z') + std::string(81, '\0'));
    files.read_record(2, 9, row);
    EXPECT_EQ(std::string(row.begin(), row.end()), std::string(131, '\0'));
}

TEST_F(Files, RecordCountsAtTheLimitOfSixteenBits) {
    make_sparse(temp / "below.cfg", 4'292'607);
    make_sparse(temp / "at.cfg", 4'292'608);
    files.open_record_file(TextValue("C:\\BELOW.CFG"), 1, 131);
    files.open_record_file(TextValue("C:\\AT.CFG"), 2, 131);
    EXPECT_EQ(files.record_count(1, 131), 32767);
    EXPECT_EQ(failure_of([&] { files.record_count(2, 131); }), 6);
}

TEST_F(Files, FailureNumbersOfTheOperations) {
    make_file(temp / "data.dat", std::string(582, 'x'));
    fs::create_directory(temp / "folder");
    files.open_record_file(TextValue("C:\\DATA.DAT"), 3, 582);
    files.open_listing_file(TextValue("C:\\OUT.BBS"), 4);
    std::array<std::uint8_t, 582> entry{};
    std::array<std::uint8_t, 600> too_large{};
    struct Case {
        const char* what;
        std::function<void()> step;
        std::uint8_t number;
    };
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
        {"device write cut short",
         [&] {
             files.open_listing_file(TextValue("D:\\FULL"), 1);
             files.write_text(1, TextValue("x"));
         },
         57},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(failure_of(test.step), test.number) << test.what;
        files.close_file(1);
    }
}

TEST_F(Files, AFailedOpenLeavesTheNumberFree) {
    EXPECT_EQ(failure_of([&] { files.open_listing_file(TextValue("C:\\NO\\A.BBS"), 4); }), 76);
    EXPECT_FALSE(files.is_open(4));
    files.open_listing_file(TextValue("C:\\A.BBS"), 4);
    EXPECT_TRUE(files.is_open(4));
}

TEST_F(Files, AListingIsEmptiedOnOpenAndWrittenItemByItem) {
    make_file(temp / "FILES.BBS", std::string(1000, 'o'));
    files.open_listing_file(TextValue("c:\\files.bbs"), 4);
    EXPECT_EQ(fs::file_size(temp / "FILES.BBS"), 0u);
    for (int line = 0; line < 3; ++line) {
        files.write_text(4, TextValue(std::string("README.TXT\0 ", 12)));
        files.write_blanks(4, 4);
        files.write_text(4, TextValue(std::string(64, 'd')));
        files.end_listing_line(4);
        // Nothing is held back: the file has every item at once.
        EXPECT_EQ(fs::file_size(temp / "FILES.BBS"), static_cast<std::uintmax_t>(82 * (line + 1)));
    }
    files.write_blanks(4, 256);  // the low 8 bits: nothing
    files.write_text(4, TextValue());
    files.close_file(4);
    const std::string listing = read_file(temp / "FILES.BBS");
    ASSERT_EQ(listing.size(), 246u);
    EXPECT_EQ(listing.substr(0, 82),
              std::string("README.TXT\0 ", 12) + "    " + std::string(64, 'd') + "\r\n");
}

TEST_F(Files, NewListingsTakeTheUpperCaseName) {
    files.open_listing_file(TextValue("c:\\files.bbs"), 4);
    files.close_all_files();
    EXPECT_TRUE(fs::exists(temp / "FILES.BBS"));
}

TEST_F(Files, DevicesHaveLengthZeroAndNoRecords) {
    std::array<std::uint8_t, 10> area{};
    for (const char* name : {"NULL:", "C:\\NUL", "D:\\NULL", "nul.dat"}) {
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

TEST_F(Files, AFullDiskKeepsEveryByteStoredBefore) {
    const int result = in_child(
        [&] {
            files.open_listing_file(TextValue("C:\\FULL.BBS"), 4);
            files.write_text(4, TextValue(std::string(60, 'a')));
            const std::uint8_t number =
                failure_of([&] { files.write_text(4, TextValue(std::string(64, 'b'))); });
            files.close_all_silently();
            return static_cast<int>(number);
        },
        false, 100);
    EXPECT_EQ(result, 61);
    EXPECT_EQ(read_file(temp / "FULL.BBS"), std::string(60, 'a') + std::string(40, 'b'));
}

TEST_F(Files, ReadOnlyFilesForAnUnprivilegedUser) {
    make_file(temp / "paths.cfg", std::string(360, 'p'));
    make_file(temp / "locked.bbs", "old");
    chmod((temp / "paths.cfg").c_str(), 0444);
    chmod((temp / "locked.bbs").c_str(), 0444);
    const int record_result = in_child(
        [&] {
            files.open_record_file(TextValue("C:\\PATHS.CFG"), 1, 360);
            std::array<std::uint8_t, 360> record{};
            files.read_record(1, 1, record);
            return record[359] == 'p' ? 0 : 1;
        },
        true);
    EXPECT_EQ(record_result, 0);
    const int listing_result = in_child(
        [&] {
            return static_cast<int>(
                failure_of([&] { files.open_listing_file(TextValue("C:\\LOCKED.BBS"), 4); }));
        },
        true);
    EXPECT_EQ(listing_result, 75);
    EXPECT_EQ(read_file(temp / "locked.bbs"), "old");
}

TEST_F(Files, AReadFaultGoesThroughTheHardwareTable) {
    make_file(temp / "data.dat", std::string(582, 'x'));
    files.open_record_file(TextValue("C:\\DATA.DAT"), 3, 582);
    dos.inject_failures([](platform::HostCall call) -> std::optional<int> {
        if (call == platform::HostCall::read) return EIO;
        return std::nullopt;
    });
    std::array<std::uint8_t, 582> entry{};
    EXPECT_EQ(failure_of([&] { files.read_record(3, 1, entry); }), 72);
    EXPECT_EQ(dos.last_error().critical_code, 11);
}

// Notes which handles are closed, in order.
class ClosingNoted final : public testing::ForwardingFiles {
  public:
    using ForwardingFiles::ForwardingFiles;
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
    table.close_all_silently();
    EXPECT_FALSE(table.is_open(1));
}

TEST(PrepareFileName, UpperCasesLettersOnlyAndRefusesWhatWouldMisleadTheHost) {
    struct Case {
        std::string name;
        std::string prepared;     // when it is accepted
        std::uint8_t number = 0;  // when it fails
    };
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

TEST_F(Files, AWriteOnlyRecordFileOpensWriteOnlyAndRefusesItsRead) {
    make_file(temp / "WONLY.DAT", std::string(582, 'w'));
    chmod((temp / "WONLY.DAT").c_str(), 0200);  // its owner may write it, and nobody else
    if (geteuid() == 0) {
        ASSERT_EQ(chown((temp / "WONLY.DAT").c_str(), nobody, nobody), 0);
    }
    const int result = in_child(
        [&] {
            // Neither reading and writing nor reading only is allowed: only write-only opens.
            if (failure_of([&] { files.open_record_file(TextValue("C:\\WONLY.DAT"), 3, 582); }))
                return 1;
            std::array<std::uint8_t, 582> entry{};
            return static_cast<int>(failure_of([&] { files.read_record(3, 1, entry); }));
        },
        true);
    EXPECT_EQ(result, 75);
    EXPECT_EQ(read_file(temp / "WONLY.DAT"), std::string(582, 'w'));
}

TEST_F(Files, HostFailuresAndTheirNumbers) {
    struct Case {
        const char* what;
        platform::HostCall call;
        int host_error;
        int calls_before = 0;  // calls of that kind that still succeed
        std::function<void()> step;
        std::uint8_t number;
    };
    std::array<std::uint8_t, 582> entry{};
    const std::vector<Case> cases{
        {"a read-only file system", platform::HostCall::open, EROFS, 0,
         [&] { files.open_listing_file(TextValue("C:\\RO.BBS"), 4); }, 70},
        {"no room for a new entry", platform::HostCall::open, ENOSPC, 1,
         [&] { files.open_record_file(TextValue("C:\\NEW.DAT"), 3, 582); }, 75},
        {"too many open files", platform::HostCall::open, EMFILE, 0,
         [&] { files.open_record_file(TextValue("C:\\NEW.DAT"), 3, 582); }, 67},
        {"no room for a new entry beyond the quota", platform::HostCall::open, EDQUOT, 1,
         [&] { files.open_record_file(TextValue("C:\\NEW.DAT"), 3, 582); }, 75},
        {"a write fault", platform::HostCall::write, EIO, 1,
         [&] {
             files.open_listing_file(TextValue("C:\\EIO.BBS"), 4);
             files.write_text(4, TextValue("x"));
         },
         72},
        {"a read fault", platform::HostCall::read, EIO, 0,
         [&] {
             files.open_record_file(TextValue("C:\\NEW.DAT"), 3, 582);
             files.read_record(3, 1, entry);
         },
         72},
    };
    for (const auto& test : cases) {
        int calls = 0;
        dos.inject_failures([&](platform::HostCall call) -> std::optional<int> {
            if (call != test.call || calls++ < test.calls_before) return std::nullopt;
            return test.host_error;
        });
        EXPECT_EQ(failure_of(test.step), test.number) << test.what;
        dos.inject_failures({});
        files.close_all_silently();
    }
}

TEST_F(Files, AStartDirectoryThatWasRemovedIsAPathNotFound) {
    fs::create_directory(temp / "START");
    const int result = in_child(
        [&] {
            if (chdir((temp / "START").c_str()) != 0 || rmdir((temp / "START").c_str()) != 0)
                return 1;
            // Names from the root do not need the working directory.
            if (failure_of([&] { files.open_record_file(TextValue("C:\\SYS.CFG"), 1, 360); }))
                return 2;
            const std::uint8_t start = failure_of([&] { current_directory(dos); });
            const std::uint8_t listing =
                failure_of([&] { files.open_listing_file(TextValue("FILES.BBS"), 4); });
            return start == 76 && listing == 76 ? 0 : 3;
        },
        false);
    EXPECT_EQ(result, 0);
}

TEST(CurrentDirectory, GivesTheDosFormAtAndBelowADrivesRoot) {
    testing::TemporaryDirectory temp;
    fs::create_directories(temp / "BBS" / "UTIL");
    platform::DriveMap drives;
    drives.roots[2] = temp.path().string();
    platform::HostDosFiles dos(drives);
    const fs::path before = fs::current_path();
    fs::current_path(temp.path());
    EXPECT_EQ(current_directory(dos).bytes(), "C:\\");
    fs::current_path(temp / "BBS" / "UTIL");
    EXPECT_EQ(current_directory(dos).bytes(), "C:\\BBS\\UTIL");
    fs::current_path(before);
}

TEST(FailureTables, MapDosCodesToFailureNumbers) {
    struct Case {
        platform::DosError error;
        std::uint8_t version;
        std::uint8_t number;
    };
    const std::vector<Case> cases{
        {{2, {}}, 5, 53},  {{3, {}}, 5, 76},  {{4, {}}, 5, 67},  {{5, {}}, 5, 75},
        {{8, {}}, 5, 7},   {{15, {}}, 5, 68}, {{17, {}}, 5, 74}, {{28, {}}, 5, 27},
        {{31, {}}, 5, 57}, {{32, {}}, 5, 70}, {{33, {}}, 5, 70}, {{34, {}}, 5, 75},
        {{80, {}}, 5, 75}, {{0, {}}, 5, 51},  {{9, {}}, 5, 241}, {{19, {}}, 2, 70},
        {{25, {}}, 2, 70}, {{18, {}}, 2, 53}, {{30, 11}, 5, 72}, {{19, 0}, 5, 70},
        {{21, 2}, 5, 71},  {{28, 9}, 5, 27},  {{34, 15}, 5, 51}, {{31, 12}, 5, 57},
    };
    for (const auto& [error, version, number] : cases) {
        EXPECT_EQ(failure_number(error, version), number)
            << error.extended_code << "/" << int{error.critical_code.value_or(99)};
    }
}

}  // namespace
}  // namespace topic_export
