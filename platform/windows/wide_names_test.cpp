/*
 * Checks the path spelling and the device names with tables of cases. The names go through
 * parse_dos_name first, so the path cases test the parser and the joining together.
 */
#include "platform/windows/wide_names.hpp"

#include <gtest/gtest.h>

namespace topic_export::platform {
namespace {

TEST(WideNames, ADosNameReachesWindowsAsEveryHostTakesItApart) {
    struct Case {
        std::string_view dos;
        std::wstring_view windows;
        std::wstring_view directory;
    };
    // Each row gives the DOS spelling, the full path and the directory. The rows cover padded
    // fields, doubled and forward slashes, drive-relative names, shares and a byte above 0x7F. An
    // empty directory means the current one.
    for (const auto& [dos, windows, directory] : std::vector<Case>{
             {"C:\\MORQ\\FILES   .DAT", L"C:\\MORQ\\FILES.DAT", L"C:\\MORQ"},
             {"C:MORQ//DATA\\\\DOORS.DAT", L"C:MORQ\\DATA\\DOORS.DAT", L"C:MORQ\\DATA"},
             {"\\BBS       \\LIST.BBS", L"\\BBS\\LIST.BBS", L"\\BBS"},
             {"UPLOADS.BBS", L"UPLOADS.BBS", L""},
             {"M\x9ALLER.ZIP", L"M\u00DCLLER.ZIP", L""},
             // A padded field before a backslash stays relative: it is no root.
             {"          \\SYSPATHS.CFG", L"SYSPATHS.CFG", L""},
             {"M:      \\FILES.DAT", L"M:FILES.DAT", L"M:"},
             {"\\\\SERVER\\BBS\\MORQ   \\SYSPATHS.CFG", L"\\\\SERVER\\BBS\\MORQ\\SYSPATHS.CFG",
              L"\\\\SERVER\\BBS\\MORQ"},
             {"//SERVER/BBS/FILES.BBS", L"\\\\SERVER\\BBS\\FILES.BBS", L"\\\\SERVER\\BBS"},
         }) {
        const DosName name = parse_dos_name(dos);
        EXPECT_EQ(windows_path_of(name), windows) << dos;
        EXPECT_EQ(windows_directory_of(name), directory) << dos;
    }
}

TEST(WideNames, WindowsKeepsDevicesOfItsOwnThatDosDidNotHave) {
    // These show that the extension and the letter case do not count, and that the digit may be 0.
    for (const auto* name : {"COM5.DAT", "lpt9", "COM0", "CONIN$", "CONOUT$.BBS", "NUL"}) {
        EXPECT_TRUE(reserved_on_windows(name)) << name;
    }
    // Near misses: a second digit, a letter in the digit's place, a longer word that starts with
    // CON, and an ordinary name.
    for (const auto* name : {"COM10", "LPTX.DAT", "CONSOLE", "FILES.DAT"}) {
        EXPECT_FALSE(reserved_on_windows(name)) << name;
    }
}

}  // namespace
}  // namespace topic_export::platform
