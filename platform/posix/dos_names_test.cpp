/*
 * Builds a small directory tree in a temporary directory, mounts parts of it as drives C: and D:,
 * and checks what each DOS name resolves to: a host path with an existence flag, an error code or
 * a device. The fixture tests share that drive map and a current location of C:\BBS, which fills
 * in whatever a name leaves out. The last test goes the other way, from a host working directory
 * to a drive and a DOS directory, and touches no files.
 */
#include "platform/posix/dos_names.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testing/posix/temporary_directory.hpp"

namespace topic_export::platform {
namespace {

namespace fs = std::filesystem;

class DosNames : public ::testing::Test {
  protected:
    void SetUp() override {
        // The accented folder is stored under its UTF-8 name, while the matching case below asks
        // for it with the byte 0x9A, which is that letter in DOS code pages 437 and 850.
        for (const auto* directory : {"c/BBS", "c/Morq/Data", "c/M\u00dcLLER", "d"}) {
            fs::create_directories(temp / directory);
        }
        // Two pairs of names differ only in case, so the host file system must tell case apart.
        // FILES.DAT and files.dat can each be matched exactly; Mixed.Dat and mixed.dat leave
        // MIXED.DAT without an exact match, so a tie has to be settled.
        for (const auto* file : {"c/BBS/FILES.DAT", "c/BBS/files.dat", "c/BBS/Mixed.Dat",
                                 "c/BBS/mixed.dat", "c/Morq/Data/Readme.txt"}) {
            std::ofstream(temp / file) << "x";
        }
        // Drive indexes count from 0 for A:, which makes 2 drive C: and 3 drive D:.
        drives.roots[2] = (temp / "c").string();
        drives.roots[3] = (temp / "d").string();
        current.drive = 2;
        current.host_path = {"BBS"};
    }

    // A new resolver for each name means that no state held in one carries over to the next case.
    HostName resolve(std::string_view name) { return NameResolver(drives).resolve(name, &current); }
    std::string host(const char* below) { return (temp / below).string(); }

    testing::TemporaryDirectory temp;
    DriveMap drives;
    DosLocation current;
};

TEST_F(DosNames, MapNamesOntoTheHost) {
    struct Case {
        std::string name;
        std::string path;  // below the temporary directory
        bool exists;
    };
    // Blanks at the end of any component are dropped, also those in front of the dot, and a
    // component made of blanks alone disappears when another one follows it.
    const std::string blanks(34, ' ');
    const std::vector<Case> cases{
        {"C:\\BBS\\FILES.DAT", "c/BBS/FILES.DAT", true},
        {"C:/BBS/FILES.DAT", "c/BBS/FILES.DAT", true},
        {"C:\\BBS" + blanks + "\\FILES   .DAT", "c/BBS/FILES.DAT", true},
        {"C:\\BBS\\FILES.DAT   ", "c/BBS/FILES.DAT", true},
        {"FILES.DAT", "c/BBS/FILES.DAT", true},
        {"\\BBS\\FILES.DAT", "c/BBS/FILES.DAT", true},
        {"C:\\\\FILES.BBS", "c/FILES.BBS", false},
        {"C:\\BBS\\\\\\FILES.DAT", "c/BBS/FILES.DAT", true},
        {"C:\\MORQ\\DATA\\README.TXT", "c/Morq/Data/Readme.txt", true},
        {"C:\\BBS\\MIXED.DAT", "c/BBS/Mixed.Dat", true},  // the first in byte order
        {"C:\\BBS\\..\\..\\..\\BBS\\FILES.DAT", "c/BBS/FILES.DAT", true},
        {"C:\\BBS\\.\\FILES.DAT", "c/BBS/FILES.DAT", true},
        {"..\\MORQ\\DATA\\README.TXT", "c/Morq/Data/Readme.txt", true},
        {"D:\\NEW.BBS", "d/NEW.BBS", false},
        {"D:NEW.BBS", "d/NEW.BBS", false},
        {"C:\\M\x9aLLER\\NEW.TXT", "c/M\u00dcLLER/NEW.TXT", false},
        {"c:\\bbs\\new.bbs", "c/BBS/new.bbs", false},
        {"C:\\BBS\\" + blanks + "\\FILES.DAT", "c/BBS/FILES.DAT", true},
    };
    for (const auto& test : cases) {
        const HostName found = resolve(test.name);
        EXPECT_EQ(found.error, 0) << test.name;
        EXPECT_EQ(found.path, host(test.path.c_str())) << test.name;
        // A missing last component is no error: the name resolves with error 0 and exists false,
        // so a caller can create it. Folders that exist take the host's spelling and the new name
        // keeps the caller's, so c:\bbs\new.bbs becomes c/BBS/new.bbs.
        EXPECT_EQ(found.exists, test.exists) << test.name;
        EXPECT_EQ(found.device, DosDevice::none) << test.name;
    }
}

TEST_F(DosNames, EveryDriveFromAToZIsTheFolderItsSettingNames) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string setting = std::string("TOPIC_EXPORT_DRIVE_") + letter;
        const fs::path root = temp / ("drive-" + std::string(1, letter));
        fs::create_directories(root / "MORQ");
        ASSERT_EQ(setenv(setting.c_str(), root.c_str(), 1), 0);
        const DriveMap mapped = DriveMap::from_environment();
        // Removed as soon as the map is read, so the setting can't leak into the next letter or
        // another test.
        unsetenv(setting.c_str());
        const std::string name = std::string(1, letter) + ":\\MORQ\\SYSPATHS.CFG";
        // A null location is enough here because the name carries both its drive and a leading
        // backslash.
        const HostName found = NameResolver(mapped).resolve(name, nullptr);
        EXPECT_EQ(found.error, 0) << name;
        EXPECT_EQ(found.path, (root / "MORQ" / "SYSPATHS.CFG").string()) << name;
    }
}

TEST_F(DosNames, CaseFoldingTakesInEveryLetterFromAToZ) {
    // QUIZ.DAT holds both Z and A, the two ends of the range, where a bound that is off by one
    // would show.
    std::ofstream(temp / "c/BBS/quiz.dat") << "x";
    const HostName found = resolve("C:\\BBS\\QUIZ.DAT");
    EXPECT_EQ(found.path, host("c/BBS/quiz.dat"));
    EXPECT_TRUE(found.exists);
}

TEST_F(DosNames, ExactMatchComesFirst) {
    // Byte order alone would pick FILES.DAT for both names, since capitals sort before small
    // letters; only the lower-case request shows that an exact match wins.
    EXPECT_EQ(resolve("C:\\BBS\\files.dat").path, host("c/BBS/files.dat"));
    EXPECT_EQ(resolve("C:\\BBS\\FILES.DAT").path, host("c/BBS/FILES.DAT"));
}

TEST_F(DosNames, NamesThatLeadNowhere) {
    struct Case {
        std::string name;
        std::uint16_t error;
    };
    // Code 3 is DOS's path not found and 15 its invalid drive. Names that end without a last
    // component, such as C: or C:\BBS\, count as paths that lead nowhere, and so does a path that
    // runs through a file.
    for (const auto& [name, error] : std::vector<Case>{{"C:\\NOSUCH\\FILES.DAT", 3},
                                                       {"C:\\BBS\\FILES.DAT\\X", 3},
                                                       {"C:\\BBS\\", 3},
                                                       {"C:", 3},
                                                       {"C:\\BBS\\   ", 3},
                                                       {"1:\\X", 15}}) {
        EXPECT_EQ(resolve(name).error, error) << name;
    }
}

TEST_F(DosNames, DeviceNamesInAnyDirectory) {
    struct Case {
        std::string name;
        DosDevice device;
    };
    for (const auto& [name, device] : std::vector<Case>{{"C:\\BBS\\NUL", DosDevice::null_device},
                                                        {"NUL.BBS", DosDevice::null_device},
                                                        {"C:\\CON", DosDevice::console},
                                                        {"PRN", DosDevice::printer},
                                                        {"LPT2.TXT", DosDevice::printer},
                                                        {"AUX", DosDevice::serial},
                                                        {"C:\\BBS\\COM3", DosDevice::serial}}) {
        EXPECT_EQ(resolve(name).device, device) << name;
    }
    // A device name still needs its directory to exist, and it must be the whole name before the
    // dot: NULL only begins with NUL.
    EXPECT_EQ(resolve("C:\\NOSUCH\\NUL").error, 3);
    EXPECT_EQ(resolve("C:\\BBS\\NULL.DAT").device, DosDevice::none);
}

TEST(DosLocation, FindsTheDriveThatHoldsTheWorkingDirectoryMostClosely) {
    struct Case {
        std::vector<std::pair<int, std::string>> settings;
        std::string working_directory;
        char drive;
        std::string directory;
    };
    // The longest root that holds the directory wins, so /srv/morq/BBS/UTIL is on D: although C:
    // holds it too. A root ends at a component boundary, so /srv/morqx is outside /srv/morq. A
    // directory outside the set roots is named from the host's root, on C: when that is free and
    // on A: in the case where C: is taken. A character without a DOS form becomes one question
    // mark, however many bytes it has.
    const std::vector<Case> cases{
        {{}, "/home/op/bbs", 'C', "home\\op\\bbs"},
        {{}, "/", 'C', ""},
        {{{2, "/srv/morq"}}, "/srv/morq/BBS", 'C', "BBS"},
        {{{2, "/srv/morq"}}, "/srv/morq", 'C', ""},
        {{{2, "/srv/morq"}, {3, "/srv/morq/BBS"}}, "/srv/morq/BBS/UTIL", 'D', "UTIL"},
        {{{2, "/srv/morq"}}, "/srv/morqx", 'A', "srv\\morqx"},
        {{}, "/home/m\u00fcller", 'C', "home\\m\x81ller"},
        {{}, "/home/\u65e5\u672c", 'C', "home\\??"},
    };
    for (const auto& test : cases) {
        DriveMap drives;
        for (const auto& [drive, root] : test.settings)
            drives.roots[static_cast<std::size_t>(drive)] = root;
        const DosLocation location = locate(drives, test.working_directory);
        EXPECT_EQ(static_cast<char>('A' + location.drive), test.drive) << test.working_directory;
        EXPECT_EQ(dos_directory(location), test.directory) << test.working_directory;
    }
}

}  // namespace
}  // namespace topic_export::platform
