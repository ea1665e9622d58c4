/*
 * Pins the rules for DOS names from the small helpers up to the full parse. The helpers are
 * checked for trimming, case and splitting; parse_dos_name is then checked with tables of names,
 * with every drive letter and with every device name. Expected errors are written as plain
 * numbers: 3 for path not found, 15 for an invalid drive and 123 for an invalid name.
 */
#include "platform/dos_components.hpp"

#include <gtest/gtest.h>

namespace topic_export::platform {
namespace {

// Blanks go only from the end of the base name and of the extension: `A B.C D ` keeps its inner
// ones. An empty extension takes its dot along.
TEST(TrimComponent, DropsTheBlanksThe83FormIgnores) {
    EXPECT_EQ(trim_component("FILES   .DAT"), "FILES.DAT");
    EXPECT_EQ(trim_component("BBS       "), "BBS");
    EXPECT_EQ(trim_component("README.   "), "README");
    EXPECT_EQ(trim_component("A B.C D "), "A B.C D");
    EXPECT_EQ(trim_component("..  "), "..");
}

// Only the 26 ASCII letters change case, either way; code page 437 letters stay as they are.
TEST(NameCase, FoldsTheAsciiLettersOnly) {
    // Covers each byte value except NUL, so a fold that followed the locale and changed a letter
    // above 0x7F would fail.
    const std::string every_byte = [] {
        std::string bytes;
        for (int byte = 1; byte < 256; ++byte) bytes.push_back(static_cast<char>(byte));
        return bytes;
    }();
    const std::string folded = fold_name_case(every_byte);
    const std::string lowered = lower_name_case(every_byte);
    for (std::size_t at = 0; at < every_byte.size(); ++at) {
        const char c = every_byte[at];
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        EXPECT_EQ(folded[at], lower ? static_cast<char>(c - 32) : c) << at;
        EXPECT_EQ(lowered[at], upper ? static_cast<char>(c + 32) : c) << at;
    }
    EXPECT_EQ(fold_name_case("files.dat"), "FILES.DAT");
    EXPECT_EQ(lower_name_case("FILES.DAT"), "files.dat");
    EXPECT_EQ(fold_name_case('z'), 'Z');
    // 0x84 is ä; folding must not turn it into Ä, 0x8E.
    EXPECT_EQ(fold_name_case("\x84"), "\x84");
}

TEST(SplitComponents, TakesEitherSeparatorAndSeparatorsInARowAsOne) {
    EXPECT_EQ(split_components("C:\\MORQ//DATA\\\\FILES.DAT"),
              (std::vector<std::string_view>{"C:", "MORQ", "DATA", "FILES.DAT"}));
    // A separator alone yields no parts, which parse_dos_name then refuses as a path not found.
    EXPECT_EQ(split_components("\\"), std::vector<std::string_view>{});
}

// Each row holds a name and the fields expected from it. The padded rows matter most: blanks
// before the first backslash hide it, so `m:    \FILES.DAT` is relative to the current directory
// of M, not from its root.
TEST(ParseDosName, TakesANameApartAsEveryHostDoes) {
    struct Case {
        std::string_view name;
        std::optional<std::uint8_t> drive;
        bool network;
        bool from_root;
        std::vector<std::string> components;
        DosDevice device;
        std::uint16_t error;
    };
    const auto none = DosDevice::none;
    for (const auto& test : std::vector<Case>{
             {"C:\\MORQ    \\SYSPATHS.CFG", 2, false, true, {"MORQ", "SYSPATHS.CFG"}, none, 0},
             {"          \\SYSPATHS.CFG", {}, false, false, {"SYSPATHS.CFG"}, none, 0},
             {"m:    \\FILES.DAT", 12, false, false, {"FILES.DAT"}, none, 0},
             {"\\\\SERVER\\BBS\\X.DAT", {}, true, true, {"SERVER", "BBS", "X.DAT"}, none, 0},
             {"C:\\\\BBS\\X.DAT", 2, false, true, {"BBS", "X.DAT"}, none, 0},
             {"..\\DATA\\LPT2.TXT",
              {},
              false,
              false,
              {"..", "DATA", "LPT2.TXT"},
              DosDevice::printer,
              0},
             {"COM9.DAT", {}, false, false, {"COM9.DAT"}, none, 0},
             {"clock$", {}, false, false, {"clock$"}, DosDevice::null_device, 0},
             {"C:", 2, false, false, {}, none, 3},
             {"C:\\BBS\\   ", 2, false, true, {}, none, 3},
             {"\\\\SERVER\\BBS", {}, true, true, {}, none, 3},
             {"1:\\X", {}, false, false, {}, none, 15},
             {"C:\\A|B.DAT", 2, false, true, {}, none, 123},
             {"C:\\DATA:X\\A.DAT", 2, false, true, {}, none, 123},
         }) {
        const DosName parsed = parse_dos_name(test.name);
        EXPECT_EQ(parsed.error, test.error) << test.name;
        // For a refused name only the error counts. The remaining columns of those rows are not
        // compared, since the parse stops partway.
        if (test.error != 0) continue;
        EXPECT_EQ(parsed.drive, test.drive) << test.name;
        EXPECT_EQ(parsed.network, test.network) << test.name;
        EXPECT_EQ(parsed.from_root, test.from_root) << test.name;
        EXPECT_EQ(parsed.components, test.components) << test.name;
        EXPECT_EQ(parsed.device, test.device) << test.name;
    }
}

TEST(ParseDosName, EveryLetterFromAToZIsADrive) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // Adding 0x20 gives the lower-case letter, so `c:` and `C:` must both lead to drive 2.
        for (const char typed : {letter, static_cast<char>(letter + 0x20)}) {
            const std::string name = std::string(1, typed) + ":\\MORQ";
            const DosName parsed = parse_dos_name(name);
            EXPECT_EQ(parsed.error, 0) << name;
            EXPECT_EQ(parsed.drive, static_cast<std::uint8_t>(letter - 'A')) << name;
        }
    }
    // The neighbours of the letter ranges: `@` and `[` stand just before A and after Z, the
    // backquote and `{` just before a and after z. 0xC4 is D with the top bit set, and is refused
    // whether char is signed or not.
    for (const char* name : {"@:\\MORQ", "[:\\MORQ", "`:\\MORQ", "{:\\MORQ", "\xC4:\\X"}) {
        EXPECT_EQ(parse_dos_name(name).error, 15) << name;
    }
}

// Beside the real names stand near misses: one digit too high, a letter too many or too few, a
// prefix. The match must therefore cover the whole base name, while case and extension do not
// matter.
TEST(ParseDosName, EveryCharacterDeviceOfDosByItsName) {
    struct Case {
        std::string_view component;
        DosDevice device;
    };
    const auto printer = DosDevice::printer;
    const auto serial = DosDevice::serial;
    for (const auto& test : std::vector<Case>{
             {"NUL", DosDevice::null_device},
             {"CON", DosDevice::console},
             {"PRN", printer},
             {"LPT1", printer},
             {"LPT2", printer},
             {"LPT3", printer},
             {"AUX", serial},
             {"COM1", serial},
             {"COM2", serial},
             {"COM3", serial},
             {"COM4", serial},
             {"CLOCK$", DosDevice::null_device},
             {"lpt3.dat", printer},
             {"Con.Txt", DosDevice::console},
             {"LPT4", DosDevice::none},
             {"COM5", DosDevice::none},
             {"LPT", DosDevice::none},
             {"NULL", DosDevice::none},
             {"CONS", DosDevice::none},
             {"CLOCK", DosDevice::none},
             {"PRN1", DosDevice::none},
             {"XNUL", DosDevice::none},
         }) {
        // Each name is tried bare and inside a directory, because a device name counts in any
        // directory. The near misses must stay ordinary names in both forms.
        for (const std::string& name :
             {std::string(test.component), "C:\\MORQ\\" + std::string(test.component)}) {
            const DosName parsed = parse_dos_name(name);
            EXPECT_EQ(parsed.error, 0) << name;
            EXPECT_EQ(parsed.device, test.device) << name;
        }
    }
}

}  // namespace
}  // namespace topic_export::platform
