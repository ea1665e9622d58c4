#include "platform/windows/host_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "services/files/failure_tables.hpp"

namespace topic_export::platform {
namespace {

namespace fs = std::filesystem;

// A directory of its own for each test, and the DOS name of a file in it.
struct Scratch {
    // The process id keeps runs at the same time apart, and the counter keeps directories within
    // one run apart.
    Scratch() {
        path =
            fs::temp_directory_path() / ("topic-export-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(counter++));
        fs::create_directories(path);
    }
    // Windows does not delete a read-only file, so the attributes are cleared before the removal.
    // Errors go into a variable because a destructor must not throw.
    ~Scratch() {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(path, ignored)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(path, ignored);
    }
    std::string dos(const std::string& name) const { return (path / name).string(); }
    fs::path path;
    static inline int counter = 0;
};

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so a comparison with real text still fails.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The span only points at the text, which must outlive the call; the literals passed here do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(WindowsFiles, ACreateNeverEmptiesAnExistingFile) {
    Scratch scratch;
    std::ofstream(scratch.path / "FILES.BBS", std::ios::binary) << "kept";
    WindowsDosFiles files;
    // The name is in lower case and the file in upper case, yet Windows finds the same file, so
    // this create meets an existing one.
    const auto handle = files.create(scratch.dos("files.bbs"), Sharing::compatibility);
    ASSERT_TRUE(handle);
    // Four bytes to the end are the length of "kept": the create has not cut the file.
    EXPECT_EQ(files.seek(*handle, 0, Origin::end), 4u);
    EXPECT_TRUE(files.close(*handle));
    EXPECT_EQ(contents(scratch.path / "FILES.BBS"), "kept");
}

// A record file open in compatibility mode shares with every other open: a second run, or the
// board software writing the file, is not refused. A listing open to deny all shares nothing.
TEST(WindowsFiles, ACompatibilityOpenSharesReadingAndWritingADenyAllOpenNothing) {
    Scratch scratch;
    std::ofstream(scratch.path / "FILES.DAT", std::ios::binary) << "entries";
    std::ofstream(scratch.path / "FILES.BBS", std::ios::binary) << "listing";
    WindowsDosFiles files;
    const auto record =
        files.open(scratch.dos("FILES.DAT"), Access::read_write, Sharing::compatibility);
    const auto listing = files.create(scratch.dos("FILES.BBS"), Sharing::deny_all);
    ASSERT_TRUE(record && listing);
    // Plays the part of another program. It offers to share both reading and writing, so a refusal
    // comes from the share mode of the first open. Windows applies share modes between handles of
    // one process too.
    const auto other_open = [](const fs::path& path, DWORD rights) {
        const HANDLE handle = CreateFileW(path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return false;
        CloseHandle(handle);
        return true;
    };
    EXPECT_TRUE(other_open(scratch.path / "FILES.DAT", GENERIC_READ));
    EXPECT_TRUE(other_open(scratch.path / "FILES.DAT", GENERIC_READ | GENERIC_WRITE));
    EXPECT_FALSE(other_open(scratch.path / "FILES.BBS", GENERIC_READ));
    EXPECT_TRUE(files.close(*record));
    EXPECT_TRUE(files.close(*listing));
}

// A listing written anew: the old one stays as it was until the close, then the new bytes take
// its place (ReplaceFile, which keeps its attributes); dropped, they leave it as it was. A
// listing made by the run and dropped goes. Nothing is left beside it.
TEST(WindowsFiles, AListingWrittenAnewTakesItsPlaceAtTheClose) {
    Scratch scratch;
    std::ofstream(scratch.path / "FILES.BBS", std::ios::binary) << "last night";
    SetFileAttributesW((scratch.path / "FILES.BBS").c_str(),
                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN);
    WindowsDosFiles files;
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "closed" : "dropped");
        const auto handle =
            files.open(scratch.dos("FILES.BBS"), Access::write_only, Sharing::deny_all);
        ASSERT_TRUE(handle);
        files.write_anew(*handle);
        ASSERT_TRUE(files.write(*handle, bytes_of(kept ? "tonight" : "half")));
        if (kept) {
            EXPECT_TRUE(files.close(*handle));
        } else {
            files.abandon(*handle);
        }
        EXPECT_EQ(contents(scratch.path / "FILES.BBS"), "tonight");
        EXPECT_NE(GetFileAttributesW((scratch.path / "FILES.BBS").c_str()) & FILE_ATTRIBUTE_HIDDEN,
                  0u);
    }
    const auto made = files.create(scratch.dos("NEW.BBS"), Sharing::deny_all);
    ASSERT_TRUE(made);
    files.write_anew(*made);
    files.abandon(*made);
    EXPECT_FALSE(fs::exists(scratch.path / "NEW.BBS"));
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path), fs::directory_iterator()), 1);
}

// A listing with a second name (a hard link) is written in place: both names see the new bytes.
TEST(WindowsFiles, AHardLinkedListingIsWrittenInPlace) {
    Scratch scratch;
    std::ofstream(scratch.path / "FILES.BBS", std::ios::binary) << "last night";
    if (!CreateHardLinkW((scratch.path / "other-name").c_str(),
                         (scratch.path / "FILES.BBS").c_str(), nullptr)) {
        GTEST_SKIP() << "no hard links on this file system";
    }
    WindowsDosFiles files;
    const auto handle = files.open(scratch.dos("FILES.BBS"), Access::write_only, Sharing::deny_all);
    ASSERT_TRUE(handle);
    files.write_anew(*handle);
    ASSERT_TRUE(files.write(*handle, bytes_of("tonight")));
    ASSERT_TRUE(files.write(*handle, {}));  // the rest of last night's bytes go
    EXPECT_TRUE(files.close(*handle));
    EXPECT_EQ(contents(scratch.path / "other-name"), "tonight");
}

// A listing that another program holds open is refused at its open (a sharing violation, 70 to
// the program), and stays as it was.
TEST(WindowsFiles, AListingOpenInAnotherProgramIsRefusedAndKept) {
    Scratch scratch;
    std::ofstream(scratch.path / "FILES.BBS", std::ios::binary) << "served";
    const HANDLE other = CreateFileW((scratch.path / "FILES.BBS").c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    WindowsDosFiles files;
    EXPECT_FALSE(files.open(scratch.dos("FILES.BBS"), Access::write_only, Sharing::deny_all));
    EXPECT_EQ(files.last_error().extended_code, ERROR_SHARING_VIOLATION);
    CloseHandle(other);
    EXPECT_EQ(contents(scratch.path / "FILES.BBS"), "served");
}

TEST(WindowsFiles, WritesAtThePositionAndCutsTheFileWithAZeroLengthWrite) {
    Scratch scratch;
    WindowsDosFiles files;
    const auto handle = files.create(scratch.dos("LIST.BBS"), Sharing::deny_all);
    ASSERT_TRUE(handle);
    EXPECT_EQ(files.write(*handle, bytes_of("abcdef")), 6u);
    EXPECT_EQ(files.seek(*handle, 2, Origin::start), 2u);
    // The position is 2, so this empty write leaves "ab" and drops the other four bytes.
    EXPECT_EQ(files.write(*handle, bytes_of("")), 0u);
    EXPECT_EQ(files.seek(*handle, 0, Origin::end), 2u);
    std::uint8_t area[8]{};
    EXPECT_EQ(files.seek(*handle, 0, Origin::start), 0u);
    // The area holds eight bytes, but the read returns just the two that are left.
    EXPECT_EQ(files.read(*handle, area), 2u);
    EXPECT_EQ(files.read(*handle, area), 0u);  // the end
    // The file was opened to deny all sharing, so contents() can open it only after this close.
    EXPECT_TRUE(files.close(*handle));
    EXPECT_EQ(contents(scratch.path / "LIST.BBS"), "ab");
}

// Each failure with the extended error code Windows gives and the failure number the program
// reports for it.
TEST(WindowsFiles, FailuresAreDosExtendedErrors) {
    Scratch scratch;
    WindowsDosFiles files;
    // Stays open through the whole table, because one case needs a file that is already held.
    const auto held = files.create(scratch.dos("HELD.BBS"), Sharing::deny_all);
    ASSERT_TRUE(held);
    // The call carries out the failing operation and returns whether it succeeded; code and number
    // are what it must leave behind.
    struct Case {
        const char* what;
        std::function<bool()> call;
        std::uint16_t code;
        std::uint8_t number;
    };
    // The directory case meets a name that is taken, so create goes on to its second open, and
    // Windows denies that for a directory. Handle 99 lies beyond the slots in use.
    const std::vector<Case> cases{
        {"missing file",
         [&] {
             return files.open(scratch.dos("NONE.DAT"), Access::read_only, Sharing::compatibility)
                 .has_value();
         },
         ERROR_FILE_NOT_FOUND, 53},
        {"missing directory",
         [&] {
             return files.create(scratch.dos("NODIR\\FILES.BBS"), Sharing::compatibility)
                 .has_value();
         },
         ERROR_PATH_NOT_FOUND, 76},
        {"a directory where the listing should be",
         [&] {
             fs::create_directories(scratch.path / "DIR.BBS");
             return files.create(scratch.dos("DIR.BBS"), Sharing::deny_all).has_value();
         },
         ERROR_ACCESS_DENIED, 75},
        {"held by another open",
         [&] { return files.create(scratch.dos("HELD.BBS"), Sharing::deny_all).has_value(); },
         ERROR_SHARING_VIOLATION, 70},
        {"bad handle", [&] { return files.close(Handle{99}); }, ERROR_INVALID_HANDLE, 51},
    };
    for (const auto& test : cases) {
        // The error is looked at only after the call has failed, since a success would leave the
        // previous case's error in place.
        EXPECT_FALSE(test.call()) << test.what;
        EXPECT_EQ(files.last_error().extended_code, test.code) << test.what;
        EXPECT_EQ(failure_number(files.last_error(), files.version_major()), test.number)
            << test.what;
    }
    // The earlier handle must still work after all the failures around it.
    EXPECT_TRUE(files.close(*held));
}

// Under Wine the read-only attribute is the file's permission bits, which bind every user but
// root: CI runs this one as an unprivileged user (scripts/wine-as-nobody).
TEST(WindowsFiles, AReadOnlyListingIsAccessDenied) {
    Scratch scratch;
    std::ofstream(scratch.path / "FILES.BBS") << "kept";
    // The attribute matters although nothing is written: create asks for reading and writing,
    // which a read-only file does not grant.
    SetFileAttributesW((scratch.path / "FILES.BBS").c_str(), FILE_ATTRIBUTE_READONLY);
    WindowsDosFiles files;
    const auto handle = files.create(scratch.dos("FILES.BBS"), Sharing::deny_all);
    if (handle) {
        files.close(*handle);
        GTEST_SKIP() << "the read-only attribute does not bind this user";
    }
    EXPECT_EQ(files.last_error().extended_code, ERROR_ACCESS_DENIED);
    EXPECT_EQ(failure_number(files.last_error(), files.version_major()), 75);
    EXPECT_EQ(contents(scratch.path / "FILES.BBS"), "kept");
}

TEST(WindowsFiles, HardwareFailuresGoThroughTheCriticalErrorPath) {
    struct Case {
        DWORD error;
        std::uint8_t critical;
        std::uint8_t number;
    };
    // The critical code is the Win32 code less 19: ERROR_READ_FAULT is 30 and gives 11.
    for (const auto& [error, critical, number] : std::vector<Case>{
             {ERROR_WRITE_PROTECT, 0, 70},
             {ERROR_NOT_READY, 2, 71},
             {ERROR_CRC, 4, 72},
             {ERROR_WRITE_FAULT, 10, 72},
             {ERROR_READ_FAULT, 11, 72},
             {ERROR_GEN_FAILURE, 12, 57},
         }) {
        const DosError dos = dos_error_of_win32(error);
        EXPECT_EQ(dos.critical_code, critical) << error;
        EXPECT_EQ(failure_number(dos, 5), number) << error;
    }
    // A full disk lies outside the range of hardware failures and is reported as a refused access.
    EXPECT_EQ(dos_error_of_win32(ERROR_DISK_FULL).extended_code, ERROR_ACCESS_DENIED);
}

TEST(WindowsFiles, TheNulDeviceIsACharacterDevice) {
    WindowsDosFiles files;
    const auto handle = files.open("NUL", Access::read_write, Sharing::compatibility);
    ASSERT_TRUE(handle);
    EXPECT_EQ(files.is_character_device(*handle), true);
    // The device takes all four bytes and keeps none, so the count alone shows success.
    EXPECT_EQ(files.write(*handle, bytes_of("gone")), 4u);
    EXPECT_TRUE(files.close(*handle));
}

// DOS's devices are devices only once the directories before them are found.
TEST(WindowsFiles, ADeviceInAMissingDirectoryIsAPathNotFound) {
    Scratch scratch;
    fs::create_directories(scratch.path / "DATA");
    // The list mixes upper and lower case and a name with an extension. LPT1 would fail as not
    // ready in a directory that exists, so code 3 shows that the directory is checked first.
    for (const char* device : {"NUL", "CON", "LPT1", "CLOCK$", "nul.dat"}) {
        // A new object for each device keeps one round's error from passing for the next one's.
        WindowsDosFiles files;
        EXPECT_FALSE(files.open(scratch.dos("MISSING\\") + device, Access::read_write,
                                Sharing::compatibility))
            << device;
        EXPECT_EQ(files.last_error().extended_code, 3) << device;
        // DATA exists and the directory below it does not, so finding the first directory is not
        // enough.
        EXPECT_FALSE(files.open(scratch.dos("DATA\\MISSING\\") + device, Access::read_write,
                                Sharing::compatibility))
            << device;
        EXPECT_EQ(files.last_error().extended_code, 3) << device;
    }
    // Relative to the working directory, one directory deep.
    const fs::path before = fs::current_path();
    fs::current_path(scratch.path);
    WindowsDosFiles relative;
    const bool opened =
        relative.open("MISSING\\NUL", Access::read_write, Sharing::compatibility).has_value();
    // The results are held in variables so that the working directory is back before anything is
    // checked.
    const std::uint16_t code = relative.last_error().extended_code;
    fs::current_path(before);
    EXPECT_FALSE(opened);
    EXPECT_EQ(code, 3);
    WindowsDosFiles files;
    const auto found =
        files.open(scratch.dos("DATA\\NUL"), Access::read_write, Sharing::compatibility);
    ASSERT_TRUE(found);
    EXPECT_EQ(files.is_character_device(*found), true);
    EXPECT_TRUE(files.close(*found));
}

// Windows keeps a working directory with the letter as it was set ("z:\\BBS"); DOS's drive is
// the letter's whatever its case.
TEST(WindowsFiles, TheCurrentDriveOfALowerCaseWorkingDirectory) {
    const fs::path before = fs::current_path();
    std::wstring lower = before.wstring();
    ASSERT_EQ(lower[1], L':');
    // Clearing bit 0x20 makes an ASCII letter upper case: z is 0x7A and becomes 0x5A. Setting the
    // bit again below gives the lower case form.
    const wchar_t letter = static_cast<wchar_t>(lower[0] & 0xFFDF);
    // On C: a drive taken as none would look right: C: is where a share's run stands.
    if (letter == L'C') GTEST_SKIP() << "the tests run on C:";
    lower[0] = static_cast<wchar_t>(letter | 0x20);
    ASSERT_TRUE(SetCurrentDirectoryW(lower.c_str()));
    WindowsDosFiles files;
    const std::uint8_t drive = files.current_drive();
    fs::current_path(before);
    EXPECT_EQ(drive, letter - L'A');
}

TEST(WindowsFiles, TheCurrentDirectoryIsWindowsOwn) {
    Scratch scratch;
    fs::create_directories(scratch.path / "BBS");
    const fs::path before = fs::current_path();
    fs::current_path(scratch.path / "BBS");
    WindowsDosFiles files;
    const std::uint8_t drive = files.current_drive();
    // current_drive counts from 0 and current_directory from 1, hence the added one.
    const auto directory = files.current_directory(static_cast<std::uint8_t>(drive + 1));
    fs::current_path(before);
    ASSERT_TRUE(directory);
    // The first three characters are the drive, the colon and the root backslash, which the DOS
    // directory leaves out.
    const std::string expected = (scratch.path / "BBS").string().substr(3);
    EXPECT_EQ(*directory, expected);
    // Drive 26 is Z, so 27 is the first number past the last letter.
    EXPECT_FALSE(files.current_directory(27));
}

}  // namespace
}  // namespace topic_export::platform
