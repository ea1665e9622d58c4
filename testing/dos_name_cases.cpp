/*
 * Runs the whole export program once for each row of a table of DOS names and compares the error
 * line on the screen and the listing it wrote with what the row expects. Each row gets its own
 * temporary tree: configuration records and data files are written to disk first, then the typed
 * replies drive the run, and the outcome is read back from the memory screen and from START. The
 * process's current directory is part of the input, so it is moved to START before a machine is
 * made and put back before the tree is removed.
 */
#include "testing/dos_name_cases.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/main_flow.hpp"
#include "testing/reports.hpp"
#include "tools/installation_writer.hpp"

namespace topic_export::testing {
namespace {

namespace fs = std::filesystem;

// "{drive}" in a reply or field stands for the letter of the drive the run starts on.
struct DosNameCase {
    std::string_view what;
    std::string_view install_reply;
    std::string_view data_directory;
    // Also the base name of the files: the topic FILES is read from FILES.DAT and listed in
    // FILES.BBS.
    std::string_view topic;
    std::uint8_t failure;      // reported at the data file's open; 0 for none
    std::string_view listing;  // the listing's description in START, "" for none
};

// START, where the run starts, holds record files of its own and a FILES.DAT of its own; the
// data directory MORQ\DATA holds every topic's data file.
const std::vector<DosNameCase> cases{
    {"an installation relative to the start", "..\\MORQ", "..\\MORQ\\DATA", "FILES", 0, "In DATA"},
    {"an empty reply is the current directory", "", "..\\MORQ\\DATA", "FILES", 0, "In DATA"},
    {"a reply of blanks is the current directory", "   ", "..\\MORQ\\DATA", "FILES", 0, "In DATA"},
    {"a drive alone is its current directory", "{drive}:", "..\\MORQ\\DATA", "FILES", 0, "In DATA"},
    {"a data directory of blanks is the current directory", "..\\MORQ", "", "FILES", 0, "In START"},
    {"a data directory of a drive alone", "..\\MORQ", "{drive}:", "FILES", 0, "In START"},
    {"a blank component is no separator of its own", "..\\MORQ", "..\\MORQ\\    \\DATA", "FILES", 0,
     "In DATA"},
    {"PRN is the printer, which is not ready", "..\\MORQ", "..\\MORQ\\DATA", "PRN", 71, ""},
    {"LPT1 is the printer", "..\\MORQ", "..\\MORQ\\DATA", "LPT1", 71, ""},
    {"LPT2 is the printer", "..\\MORQ", "..\\MORQ\\DATA", "LPT2", 71, ""},
    {"LPT3 is the printer", "..\\MORQ", "..\\MORQ\\DATA", "LPT3", 71, ""},
    {"CON is the console, from which nothing is read", "..\\MORQ", "..\\MORQ\\DATA", "CON", 0, ""},
    {"COM9 is a file to DOS", "..\\MORQ", "..\\MORQ\\DATA", "COM9", 0, "In DATA"},
    {"LPT9 is a file to DOS", "..\\MORQ", "..\\MORQ\\DATA", "LPT9", 0, "In DATA"},
    {"CONIN$ is a file to DOS", "..\\MORQ", "..\\MORQ\\DATA", "CONIN$", 0, "In DATA"},
    {"< is no character of a name", "..\\MORQ", "..\\MORQ\\DATA", "A<B", 75, ""},
    {"> is no character of a name", "..\\MORQ", "..\\MORQ\\DATA", "A>B", 75, ""},
    {"| is no character of a name", "..\\MORQ", "..\\MORQ\\DATA", "A|B", 75, ""},
    {"\" is no character of a name", "..\\MORQ", "..\\MORQ\\DATA", "A\"B", 75, ""},
    {"a colon after the drive is none either", "..\\MORQ", "..\\MORQ:\\DATA", "FILES", 75, ""},
};

// A path the host reaches as it stands: on Windows the \\?\ form, in which COM9.DAT is a
// file as it is to DOS.
fs::path as_file(const fs::path& path) {
#ifdef _WIN32
    // The prefix turns off Windows' own name handling, relative names included, so the path has to
    // be made absolute before it is put in front.
    return fs::path(L"\\\\?\\" + fs::absolute(path).wstring());
#else
    return path;
#endif
}

std::string with_drive(std::string_view text, char drive) {
    std::string out(text);
    // Only the first placeholder is replaced, and 7 is its length: with drive C, "{drive}:"
    // becomes "C:". Text without one comes back unchanged.
    if (const auto at = out.find("{drive}"); at != std::string::npos) {
        out.replace(at, 7, std::string(1, drive));
    }
    return out;
}

// The description of a listing's only line, or "" when there is no listing.
std::string listed_description(const fs::path& listing) {
    std::ifstream in(as_file(listing), std::ios::binary);
    if (!in) return "";
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // A line is a 12-byte name, 4 blanks, a 64-byte description and CR LF, so the description
    // starts at byte 16 and ends at byte 80. A shorter file gives its size instead, which shows up
    // in the failed comparison.
    if (bytes.size() < 80) return "(" + std::to_string(bytes.size()) + " bytes)";
    const std::string description = bytes.substr(16, 64);
    // For a description of blanks alone the search gives npos, and npos + 1 wraps to 0, which
    // yields the empty string.
    return description.substr(0, description.find_last_not_of(' ') + 1);
}

std::string report_line(const testing::MemoryScreen& screen) {
    // The first row from the top that starts with "Error " wins. The 25 rows are those of the
    // screen the caller makes; a screen with fewer would throw from row_text.
    for (int row = 1; row <= 25; ++row) {
        const std::string text = screen.row_text(row);
        if (text.starts_with("Error ")) return text;
    }
    return "";
}

}  // namespace

void expect_one_outcome_per_dos_name(const MachineMaker& make_machine) {
    const fs::path before = fs::current_path();
    for (const auto& test : cases) {
        // The clock's count in the name keeps the rows' trees apart, so no row finds files of an
        // earlier one.
        const fs::path root =
            fs::temp_directory_path() /
            ("topic-export-names-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        const fs::path start = root / "START";
        fs::create_directories(root / "MORQ" / "DATA");
        fs::create_directories(start);
        // Relative names, blank replies and a drive alone all resolve against this directory, so
        // it must be set before the machine is made and its current drive is asked for.
        fs::current_path(start);
        testing::MemoryScreen screen(80, 25, {1, 1});
        {
            // The drive letter of the start, as the host's own files tell it.
            auto probe = make_machine(screen, "");
            // The drive counts from 0 for A, so 2 gives 'C'. This first machine gets no replies
            // and serves only to answer this question.
            const char drive = static_cast<char>('A' + probe->files().current_drive());
            const std::string data = with_drive(test.data_directory, drive);
            // The installation reply leads to MORQ in some rows and to START in others, so both
            // get the same two records. What then differs is the directory the data file is taken
            // from.
            for (const fs::path& installation : {root / "MORQ", start}) {
                tools::write_file(installation / "syspaths.cfg", tools::paths_record(data));
                tools::write_file(installation / "database.cfg", tools::topic_row(test.topic, 'F'));
            }
            // Windows allows none of these characters in a file name, so no data file is made for
            // such a topic. Those rows expect the open to fail.
            if (test.topic.find_first_of("<>|\"") == std::string_view::npos) {
                tools::write_file(
                    as_file(root / "MORQ" / "DATA" / (std::string(test.topic) + ".DAT")),
                    tools::file_entry("README.TXT", "In DATA"));
            }
            // Its description differs from the one in DATA, so the listing itself tells which
            // directory was read.
            tools::write_file(start / "FILES.DAT", tools::file_entry("README.TXT", "In START"));
            // The replies are the installation, Enter, then the letter F given to the topic above,
            // and Enter. An empty installation reply leaves just Enter before the F.
            auto machine = make_machine(screen, with_drive(test.install_reply, drive) + "\rF\r");
            ExportFlow flow;
            Program(topic_export_deliverable, *machine).run(flow);
        }
        // The screen is declared outside the block above, so the report can still be read after
        // both machines are gone.
        EXPECT_EQ(report_line(screen),
                  test.failure == 0 ? "" : report_at(test.failure, Step::open_data_file))
            << test.what;
        const std::string topic(test.topic);
        const std::string listing = test.topic.find_first_of("<>|\"") == std::string_view::npos
                                        ? listed_description(start / (topic + ".BBS"))
                                        : "";
        EXPECT_EQ(listing, test.listing) << test.what;
        // Windows does not remove a directory that is a process's current one, so this comes
        // before the removal.
        fs::current_path(before);
        std::error_code ignored;
        // The tree may hold COM9.DAT, which Windows reaches only by the form as_file gives. The
        // error code keeps a failed clean-up from throwing and ending the remaining rows.
        fs::remove_all(as_file(root), ignored);
    }
}

}  // namespace topic_export::testing
