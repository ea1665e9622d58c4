// The least a program can do for the export of one topic, as a yardstick: per entry one
// positioned 582-byte read, the four listing writes and one progress line to the terminal.
//   floor-reference DATAFILE LISTING
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "export/records.hpp"

// The entry's layout as the program reads it.
constexpr int entry_length = topic_export::FileEntry::length;
constexpr std::size_t name_offset = topic_export::FileEntry::file_name_offset;
constexpr std::size_t description_offset = topic_export::FileEntry::description_offset;

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int data = open(argv[1], O_RDONLY);
    const int listing = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int terminal = open("/dev/tty", O_WRONLY);
    if (data < 0 || listing < 0 || terminal < 0) return 1;
    struct stat info {};
    fstat(data, &info);
    const long entries = info.st_size / entry_length;
    char entry[entry_length];
    off_t position = 0;
    char line[64];
    for (long record = 0; record < entries; ++record) {
        if (pread(data, entry, sizeof entry, static_cast<off_t>(record) * entry_length) !=
            entry_length)
            return 1;
        const ssize_t parts[] = {pwrite(listing, entry + name_offset, 12, position),
                                 pwrite(listing, "    ", 4, position + 12),
                                 pwrite(listing, entry + description_offset, 64, position + 16),
                                 pwrite(listing, "\r\n", 2, position + 80)};
        for (ssize_t part : parts) {
            if (part < 0) return 1;
        }
        position += 82;
        std::memcpy(line, "File          ", 14);
        std::memcpy(line + 14, entry + name_offset, 12);
        std::memcpy(line + 26, "   exported\r\n", 13);
        if (write(terminal, line, 39) != 39) return 1;
    }
    return 0;
}
