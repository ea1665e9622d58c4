#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace topic_export::platform {

// The host directory each drive letter stands for: TOPIC_EXPORT_DRIVE_<letter>, else the host
// root.
struct DriveMap {
    std::array<std::string, 26> roots;

    DriveMap();
    static DriveMap from_environment();
};

// The current drive and directory: the drive whose host directory holds the working directory
// most closely (C first on a tie, then A to Z), and the host names below its root.
struct DosLocation {
    std::uint8_t drive = 2;              // 0 for A
    std::vector<std::string> host_path;  // components below the drive's root, host names
};
DosLocation locate(const DriveMap& drives, std::string_view host_directory);
// The location's directory in DOS form: code page 437, backslashes, no leading backslash.
std::string dos_directory(const DosLocation& location);

enum class DosDevice : std::uint8_t { none, null_device, console, printer, serial };

// Where a DOS name leads on the host. `error` is the DOS extended error code when it leads
// nowhere (3, path not found; 15, invalid drive).
struct HostName {
    std::string path;
    bool exists = false;
    DosDevice device = DosDevice::none;
    std::uint16_t error = 0;
};

// Maps a DOS name to the host: drive letter or the current drive; from the root after \ or /,
// else from the current directory; separators in a row count as one; blanks at the end of a
// component's base name and extension dropped; "." and ".." kept within the drive; each
// component matched without regard to the case of a-z (an exact match first, then the first
// in byte order); DOS device names in any directory.
HostName resolve_dos_name(std::string_view name, const DriveMap& drives,
                          const DosLocation& current);

// A component as the 8.3 form reads it: blanks at the end of base name and extension dropped.
std::string trim_component(std::string_view component);

}  // namespace topic_export::platform
