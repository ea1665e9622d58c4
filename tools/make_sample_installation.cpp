// Writes an invented MORQ installation for trying topic-export:
//   make-sample-installation DIRECTORY
// DIRECTORY gets syspaths.cfg, database.cfg and a DATA folder with the topics' .DAT files. The
// data directory recorded in syspaths.cfg is DIRECTORY/DATA in DOS form under the drive
// settings in force (TOPIC_EXPORT_DRIVE_<letter>), so the tool finds it as DOS would.
#include <getopt.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/posix/dos_names.hpp"
#include "tools/installation_writer.hpp"

namespace {

using topic_export::tools::file_entry;
using topic_export::tools::topic_row;

struct Entry {
    std::string_view file_name;
    std::string_view description;  // both UTF-8 here, stored in code page 437
};

std::string cp437(std::string_view utf8) {
    return topic_export::platform::utf8_to_cp437(utf8, '?');
}

std::string data_file(const std::vector<Entry>& entries) {
    std::string bytes;
    for (const auto& entry : entries)
        bytes += file_entry(cp437(entry.file_name), cp437(entry.description));
    return bytes;
}

constexpr std::string_view usage = "usage: make-sample-installation DIRECTORY\n";
constexpr std::string_view help =
    "Writes an invented MORQ installation into DIRECTORY (made where it is missing):\n"
    "syspaths.cfg, database.cfg and a DATA folder with the topics' .DAT files, for\n"
    "trying topic-export on it. The data directory recorded is DIRECTORY/DATA in DOS\n"
    "form under the drive settings in force (TOPIC_EXPORT_DRIVE_C=DIR and the like).\n"
    "\n"
    "      --help   show this help and exit\n";

// The directory named on the command line; nothing after the usage (`status` stays as it is,
// 0) or a refusal (`status` 2).
std::optional<std::string> directory_argument(int argc, char** argv, int& status) {
    static const option options[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
    opterr = 0;  // the messages are the tool's own
    for (int got; (got = getopt_long(argc, argv, "+", options, nullptr)) != -1;) {
        if (got == 'h') {
            std::cout << usage << help;
            return std::nullopt;
        }
        std::cerr << "make-sample-installation: unrecognized option '" << argv[optind - 1] << "'\n"
                  << usage;
        status = 2;
        return std::nullopt;
    }
    if (argc - optind != 1) {
        std::cerr << usage;
        status = 2;
        return std::nullopt;
    }
    return std::string(argv[optind]);
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    int status = 0;
    const auto directory = directory_argument(argc, argv, status);
    if (!directory) return status;
    const fs::path root = fs::absolute(*directory);
    fs::create_directories(root / "DATA");

    const auto drives = topic_export::platform::DriveMap::from_environment();
    const auto location =
        topic_export::platform::locate(drives, fs::canonical(root / "DATA").string());
    const std::string data_directory = std::string(1, static_cast<char>('A' + location.drive)) +
                                       ":\\" + topic_export::platform::dos_directory(location);
    if (data_directory.size() > 40) {
        std::cerr << "make-sample-installation: " << data_directory
                  << " is longer than the 40 bytes of the paths record; set "
                     "TOPIC_EXPORT_DRIVE_C to a directory closer to it\n";
        return 1;
    }
    topic_export::tools::write_file(root / "syspaths.cfg",
                                    topic_export::tools::paths_record(data_directory));

    std::string table;
    table += topic_row("FILES", 'F');    // the main file area
    table += topic_row("MSGS", 'M');     // the message bases
    table += topic_row("UPLOADS", 'F');  // a second topic with letter F
    table += topic_row("DOORS", 'd');    // a lower-case letter: never selected
    table += topic_row("ARCHIVE", 'A');  // its data file is missing
    topic_export::tools::write_file(root / "database.cfg", table);

    topic_export::tools::write_file(
        root / "DATA" / "FILES.DAT",
        data_file({
            {"PKZ204G.EXE", "PKZIP 2.04g archiver, the one every sysop has"},
            {"README.TXT", "Read me first: how the file areas of this board are sorted"},
            {"TELIX322.ZIP", "Telix 3.22 terminal program with Zmodem"},
            {"MÜLLER.ZIP", "Grüße aus Köln: Müllers Sammlung deutscher Texte"},
            {"QEDIT.ZIP", "QEdit advanced text editor, très rapide"},
        }));
    topic_export::tools::write_file(root / "DATA" / "MSGS.DAT",
                                    data_file({{"MAIL.QWK", "Offline mail packet of the week"}}));
    topic_export::tools::write_file(
        root / "DATA" / "UPLOADS.DAT",
        data_file({
            {"NEWGAME.ARJ", "A new shareware game, uploaded last night"},
            {"ÇAFÉ.TXT", "Menu of the sysop's café, with the ñ and ç spelled right"},
        }));
    topic_export::tools::write_file(root / "DATA" / "DOORS.DAT",
                                    data_file({{"LORD.ZIP", "Legend of the Red Dragon door"}}));

    std::cout << "Sample installation written to " << root.string() << "\n"
              << "Its data directory is " << data_directory << "\n";
    return 0;
}
