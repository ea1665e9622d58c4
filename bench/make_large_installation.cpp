// Writes a MORQ installation with one topic (letter F, name BIG) of N entries, or with TOPICS
// matching topics (T0000001 and on) of N entries each:
//   make-large-installation DIRECTORY ENTRIES [TOPICS]
// DIRECTORY gets MORQ\ (syspaths.cfg, database.cfg, the .DAT files in DATA\) and START\, where
// the listings go; run the program in START with TOPIC_EXPORT_DRIVE_C=DIRECTORY and answer
// C:\MORQ, F.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/installation_writer.hpp"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make-large-installation DIRECTORY ENTRIES [TOPICS]\n";
        return 2;
    }
    const fs::path root = argv[1];
    const long entries = std::strtol(argv[2], nullptr, 10);
    if (entries < 0 || entries > 32767) {
        std::cerr << "make-large-installation: ENTRIES is 0 to 32767\n";
        return 2;
    }
    fs::create_directories(root / "MORQ" / "DATA");
    fs::create_directories(root / "START");
    using namespace topic_export::tools;
    write_file(root / "MORQ" / "syspaths.cfg", paths_record("C:\\MORQ\\DATA"));
    const long topics = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 0;
    if (topics < 0 || topics > 32767) {
        std::cerr << "make-large-installation: TOPICS is 0 to 32767\n";
        return 2;
    }
    std::string table = topics == 0 ? topic_row("BIG", 'F') : "";
    for (long topic = 1; topic <= topics; ++topic) {
        char name[32];
        std::snprintf(name, sizeof name, "T%07ld", topic);
        table += topic_row(name, 'F');
    }
    write_file(root / "MORQ" / "database.cfg", table);
    std::string data;
    data.reserve(static_cast<std::size_t>(entries) * 582);
    for (long entry = 0; entry < entries; ++entry) {
        char name[16];
        std::snprintf(name, sizeof name, "F%07ld.ZIP", entry);
        char description[80];
        std::snprintf(description, sizeof description,
                      "Entry %ld of a large topic, with a description to its width", entry);
        data += file_entry(name, description);
    }
    if (topics == 0) write_file(root / "MORQ" / "DATA" / "BIG.DAT", data);
    for (long topic = 1; topic <= topics; ++topic) {
        char name[32];
        std::snprintf(name, sizeof name, "T%07ld.DAT", topic);
        write_file(root / "MORQ" / "DATA" / name, data);
    }
    return 0;
}
