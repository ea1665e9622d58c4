// This host's file services on a real file system in a temporary directory: names, rights,
// limits and the host's errors as the program gets them.
#include "platform/posix/host_files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/break_request.hpp"
#include "platform/posix/host_errors.hpp"
#include "platform/posix/host_files.hpp"
#include "services/files/current_directory.hpp"
#include "services/files/failure_tables.hpp"
#include "services/files/files.hpp"
#include "testing/dos_name_cases.hpp"
#include "testing/injected_machine.hpp"
#include "testing/posix/processes.hpp"
#include "testing/posix/temporary_directory.hpp"
#include "testing/reports.hpp"
#include "tools/installation_writer.hpp"

namespace topic_export {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

using testing::nobody;

using testing::failure_of;

// Runs `body` in a child process, as the unprivileged user when asked, and gives its exit code.
int in_child(const std::function<int()>& body, bool unprivileged,
             std::optional<rlim_t> file_size = {}) {
    // The size limit, the change of user and any change of directory stay in the child, so the
    // test process keeps its own. The group is given up before the user, since a process that is
    // no longer root couldn't change its group. Exit code 250 means that this failed.
    const pid_t child = fork();
    if (child == 0) {
        if (file_size) {
            // Going over the size limit raises SIGXFSZ, which would kill the child; when it is
            // ignored, the write fails with EFBIG instead.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*file_size, *file_size};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Permission bits bind every user but root; another user is bound already.
        if (unprivileged && geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0))
            _exit(250);
        // Leaving by _exit skips destructors and exit handlers, so the child neither removes the
        // temporary directory that the parent still needs nor runs the remaining tests.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Results must fit an exit code of 0 to 255, and 255 itself stands for a child that was ended
    // by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

class HostFiles : public ::testing::Test {
  protected:
    HostFiles() : dos(drives_for(temp.path())), files(dos) {}

    static platform::DriveMap drives_for(const fs::path& root) {
        platform::DriveMap drives;
        drives.roots[2] = root.string();
        // Lets the tests reach the host's own device files through ordinary names on D:.
        drives.roots[3] = "/dev";
        return drives;
    }

    // The order of these members matters: dos is built from the path of temp, and files from dos.
    // They are destroyed in reverse, so open files are let go before the directory goes.
    testing::TemporaryDirectory temp;
    platform::PosixDosFiles dos;
    FileTable files;
};

TEST(HostDosNames, OneDosNameHasOneOutcome) {
    testing::expect_one_outcome_per_dos_name(
        [](testing::MemoryScreen& screen, std::string_view replies) {
            auto machine = std::make_unique<testing::InjectedMachine>(
                testing::accepted_machine(), &screen, testing::typed(replies));
            machine->own_files(std::make_unique<platform::PosixDosFiles>(platform::DriveMap{}));
            return machine;
        });
}

TEST_F(HostFiles, NewListingsTakeTheUpperCaseName) {
    // The resolver alone would keep the small letters of a new name, so this checks that the
    // capitals are put in before the name reaches it.
    files.open_listing_file(TextValue("c:\\files.bbs"), 4);
    files.close_all_files();
    EXPECT_TRUE(fs::exists(temp / "FILES.BBS"));
}

// A full disk stores what fits and reports 61; the listing's new bytes are then dropped, and one
// this run made goes with them.
TEST_F(HostFiles, AFullDiskKeepsEveryByteStoredBefore) {
    const int result = in_child(
        [&] {
            files.open_listing_file(TextValue("C:\\FULL.BBS"), 4);
            files.write_text(4, TextValue(std::string(60, 'a')));
            const std::uint8_t number =
                failure_of([&] { files.write_text(4, TextValue(std::string(64, 'b'))); });
            fs::rename(temp / ".FULL.BBS.topic-export-new", temp / "stored");
            files.close_all_silently();
            return static_cast<int>(number);
        },
        false, 100);
    EXPECT_EQ(result, 61);
    EXPECT_EQ(read_file(temp / "stored"), std::string(60, 'a') + std::string(40, 'b'));
    EXPECT_FALSE(fs::exists(temp / "FULL.BBS"));
}

// A listing written whole through the file services: one line, then closed.
void write_listing(FileTable& files, const char* name, const std::string& line) {
    files.open_listing_file(TextValue(name), 4);
    files.write_text(4, TextValue(line));
    files.close_file(4);
}

// A listing written anew takes the old one's place whole: as a new file (another inode) that
// keeps the old one's mode and owner; where the listing is a symbolic link, the link stays and
// its target gets the new bytes. Nothing else is left in the folder.
TEST_F(HostFiles, AReplacedListingKeepsItsModeOwnerAndLink) {
    tools::write_file(temp / "FILES.BBS", "old");
    chmod((temp / "FILES.BBS").c_str(), 0640);
    if (geteuid() == 0) {
        ASSERT_EQ(chown((temp / "FILES.BBS").c_str(), nobody, nobody), 0);
    }
    const struct stat old = [&] {
        struct stat info {};
        stat((temp / "FILES.BBS").c_str(), &info);
        return info;
    }();
    write_listing(files, "C:\\FILES.BBS", "new");
    struct stat now {};
    ASSERT_EQ(stat((temp / "FILES.BBS").c_str(), &now), 0);
    EXPECT_EQ(read_file(temp / "FILES.BBS"), "new");
    EXPECT_NE(now.st_ino, old.st_ino);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, old.st_gid);

    fs::create_directory(temp / "AREA");
    tools::write_file(temp / "AREA" / "real.bbs", "old");
    fs::create_symlink(temp / "AREA" / "real.bbs", temp / "LINKED.BBS");
    write_listing(files, "C:\\LINKED.BBS", "new");
    EXPECT_TRUE(fs::is_symlink(temp / "LINKED.BBS"));
    EXPECT_EQ(read_file(temp / "AREA" / "real.bbs"), "new");
    for (const auto& folder : {temp.path(), temp / "AREA"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_FALSE(entry.path().filename().string().ends_with(".topic-export-new"))
                << entry.path();
        }
    }
}

// Where the listing cannot be replaced it is written in place, as before: a listing with a second
// name (a hard link: both names see the new bytes), and one in a folder that takes no new file
// (a board's folder kept by another account, the listing writable for this one).
TEST_F(HostFiles, AListingThatCannotBeReplacedIsWrittenInPlace) {
    tools::write_file(temp / "LINKED.BBS", "old");
    fs::create_hard_link(temp / "LINKED.BBS", temp / "other-name");
    write_listing(files, "C:\\LINKED.BBS", "new");
    EXPECT_EQ(read_file(temp / "other-name"), "new");

    fs::create_directory(temp / "KEPT");
    tools::write_file(temp / "KEPT" / "FILES.BBS", "old");
    chmod((temp / "KEPT" / "FILES.BBS").c_str(), 0666);
    chmod((temp / "KEPT").c_str(), 0555);
    if (geteuid() != 0 && access((temp / "KEPT").c_str(), W_OK) == 0) {
        GTEST_SKIP() << "this user may write a folder of mode 0555";
    }
    const int result = in_child(
        [&] {
            platform::PosixDosFiles own(drives_for(temp.path()));
            FileTable table(own);
            const auto number =
                failure_of([&] { write_listing(table, "C:\\KEPT\\FILES.BBS", "new"); });
            return static_cast<int>(number);
        },
        true);
    chmod((temp / "KEPT").c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_file(temp / "KEPT" / "FILES.BBS"), "new");
}

// A new listing that cannot take the old one's place (the name became a folder meanwhile) is
// the close's failure, and its file goes: nothing is left beside the listing.
TEST_F(HostFiles, ANewListingThatCannotTakeItsPlaceLeavesNothing) {
    tools::write_file(temp / "FILES.BBS", "old");
    const int listing = open((temp / "FILES.BBS").c_str(), O_WRONLY);
    ASSERT_GE(listing, 0);
    auto replacement =
        platform::ListingReplacement::begin(listing, (temp / "FILES.BBS").string(), false);
    ASSERT_TRUE(replacement);
    ASSERT_TRUE(fs::exists(temp / ".FILES.BBS.topic-export-new"));
    fs::remove(temp / "FILES.BBS");
    fs::create_directories(temp / "FILES.BBS" / "inside");
    EXPECT_NE(replacement->commit(), 0);
    EXPECT_FALSE(fs::exists(temp / ".FILES.BBS.topic-export-new"));
}

// A new file that a run never ended left beside the listing (a power cut) is removed by the next
// run, which writes the listing anew; one that another run holds is left to it, and this run
// writes in place.
TEST_F(HostFiles, ANewFileLeftBesideTheListingIsRemovedByTheNextRun) {
    tools::write_file(temp / "FILES.BBS", "old");
    tools::write_file(temp / ".FILES.BBS.topic-export-new", "half of last night's");
    write_listing(files, "C:\\FILES.BBS", "new");
    EXPECT_EQ(read_file(temp / "FILES.BBS"), "new");
    EXPECT_FALSE(fs::exists(temp / ".FILES.BBS.topic-export-new"));

    tools::write_file(temp / ".FILES.BBS.topic-export-new", "another run's");
    const int held = open((temp / ".FILES.BBS.topic-export-new").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    write_listing(files, "C:\\FILES.BBS", "newer");
    close(held);
    EXPECT_EQ(read_file(temp / "FILES.BBS"), "newer");
    EXPECT_EQ(read_file(temp / ".FILES.BBS.topic-export-new"), "another run's");
}

TEST_F(HostFiles, ReadOnlyFilesForAnUnprivilegedUser) {
    tools::write_file(temp / "paths.cfg", std::string(360, 'p'));
    tools::write_file(temp / "locked.bbs", "old");
    // Root ignores permission bits, so both checks run as the unprivileged user.
    chmod((temp / "paths.cfg").c_str(), 0444);
    chmod((temp / "locked.bbs").c_str(), 0444);
    const int record_result = in_child(
        [&] {
            // The record file must open although writing is refused, and its last byte, at index
            // 359, shows that the whole record was read. The listing below has to be written, so
            // the same permissions make its open fail.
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

TEST_F(HostFiles, AWriteOnlyRecordFileOpensWriteOnlyAndRefusesItsRead) {
    tools::write_file(temp / "WONLY.DAT", std::string(582, 'w'));
    chmod((temp / "WONLY.DAT").c_str(), 0200);  // its owner may write it, and nobody else
    if (geteuid() == 0) {
        // The child runs as this user, so the file must belong to it for the owner's write bit to
        // apply. When the test isn't run by root, the file already has the right owner.
        ASSERT_EQ(chown((temp / "WONLY.DAT").c_str(), nobody, nobody), 0);
    }
    const int result = in_child(
        [&] {
            // Neither reading and writing nor reading only is allowed: only write-only opens.
            if (failure_of([&] { files.open_record_file(TextValue("C:\\WONLY.DAT"), 3, 582); }))
                return 1;
            std::array<std::uint8_t, 582> entry{};
            // The read is turned down from the access noted in the handle, before the host is
            // asked, and arrives as the same 75 as a host refusal.
            return static_cast<int>(failure_of([&] { files.read_record(3, 1, entry); }));
        },
        true);
    EXPECT_EQ(result, 75);
    // Readable again for whoever runs the test, to see that nothing was written.
    chmod((temp / "WONLY.DAT").c_str(), 0600);
    EXPECT_EQ(read_file(temp / "WONLY.DAT"), std::string(582, 'w'));
}

TEST_F(HostFiles, AStartDirectoryThatWasRemovedIsAPathNotFound) {
    fs::create_directory(temp / "START");
    const int result = in_child(
        [&] {
            // Exit codes 1, 2 and 3 tell which step went wrong: the setup, the open by a full
            // name, or the two calls that need the working directory.
            if (chdir((temp / "START").c_str()) != 0 || rmdir((temp / "START").c_str()) != 0)
                return 1;
            // Names from the root do not need the working directory.
            if (failure_of([&] { files.open_record_file(TextValue("C:\\SYS.CFG"), 1, 360); }))
                return 2;
            // getcwd fails with ENOENT in a removed directory. Both the direct question and a
            // listing name without a path must then give 76.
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
    platform::PosixDosFiles dos(drives);
    // The working directory belongs to the whole process, so it is put back before the temporary
    // directory is removed and other tests run.
    const fs::path before = fs::current_path();
    fs::current_path(temp.path());
    // Only the root ends in a backslash. The file services report the root as an empty string, so
    // the drive, colon and backslash are added on top of it.
    EXPECT_EQ(current_directory(dos).bytes(), "C:\\");
    fs::current_path(temp / "BBS" / "UTIL");
    EXPECT_EQ(current_directory(dos).bytes(), "C:\\BBS\\UTIL");
    fs::current_path(before);
}

TEST_F(HostFiles, TheHostsDevicesAreDevices) {
    std::array<std::uint8_t, 10> area{};
    // A device's end of input is a read of nothing, as a file's is, not a failure.
    const auto null =
        dos.open("D:\\NULL", platform::Access::read_only, platform::Sharing::compatibility);
    ASSERT_TRUE(null);
    EXPECT_EQ(dos.read(*null, area), 0u);
    dos.close(*null);
    files.open_record_file(TextValue("D:\\NULL"), 1, 10);  // D: is /dev
    EXPECT_EQ(files.file_length(1), 0);
    EXPECT_EQ(failure_of([&] { files.read_record(1, 1, area); }), 54);
    files.close_file(1);
    files.open_listing_file(TextValue("D:\\FULL"), 1);
    EXPECT_EQ(failure_of([&] { files.write_text(1, TextValue("x")); }), 57);
    files.close_file(1);
}

// A read from a pipe that has nothing yet waits, and a break request ends the wait as an
// interrupted call.
TEST_F(HostFiles, ABreakEndsAReadThatWaitsForAPipe) {
    const fs::path pipe = temp / "PIPE";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);  // a writer that writes nothing
    ASSERT_GE(writer, 0);
    const int status = in_child(
        [&] {
            alarm(10);  // a read that never gave up would end the child here
            const auto handle =
                dos.open("C:\\PIPE", platform::Access::read_only, platform::Sharing::compatibility);
            if (!handle) return 2;
            platform::request_break();
            std::array<std::uint8_t, 4> area{};
            const auto got = dos.read(*handle, area);
            return !got && dos.last_error().interrupted ? 0 : 3;
        },
        false);
    ::close(writer);
    EXPECT_EQ(status, 0);
}

// The host's errors, each as DOS reports it and the number the program gives it.
TEST(HostErrors, EachHasItsDosErrorAndItsNumber) {
    using platform::HostCall;
    struct Case {
        const char* what;
        HostCall call;
        int host_error;
        std::uint8_t number;
    };
    // Different DOS errors can share a number: EIO is a write fault in one row and a read fault in
    // the other, yet both give 72. ENOSPC gives 75 only when an open fails with it, since a write
    // that meets it ends as a short write and never gets to this table.
    const std::vector<Case> cases{
        {"a read-only file system", HostCall::open, EROFS, 70},
        {"no room for a new entry", HostCall::open, ENOSPC, 75},
        {"a quota reached", HostCall::open, EDQUOT, 75},
        {"too many open files", HostCall::open, EMFILE, 67},
        {"a write fault", HostCall::write, EIO, 72},
        {"a read fault", HostCall::read, EIO, 72},
        {"a device that is not there", HostCall::open, ENXIO, 71},
        {"a name too long", HostCall::open, ENAMETOOLONG, 76},
        {"access denied", HostCall::open, EACCES, 75},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(failure_number(platform::dos_error_of(test.host_error, test.call), 5),
                  test.number)
            << test.what;
    }
}

}  // namespace
}  // namespace topic_export
