#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos_components.hpp"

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

// Where a DOS name leads on the host. `error` is the DOS extended error code when it leads
// nowhere (3, path not found; 15, invalid drive); `host_error` the host's own failure (an errno
// value) when the host could not tell.
struct HostName {
    std::string path;
    bool exists = false;  // the host has an entry of that name
    DosDevice device = DosDevice::none;
    std::uint16_t error = 0;
    int host_error = 0;
};

// Maps DOS names, taken apart as every host takes them (parse_dos_name), to the host: the drive
// letter's host directory or the current drive's; "." and ".." kept within the drive; a device
// name once the directories before it are found. A network share is a folder of that name on
// the drive, as the name reads with one separator at its start.
//
// A component on the way to the working directory is that directory, whatever its siblings
// that differ only in case. Any other component is looked up directly, as given and then
// upper-cased; only when both are absent is its directory listed (once per run, kept up to date
// by `note_created`) for the first entry in byte order that equals it without regard to the
// case of a-z. A directory that may be entered but not listed is asked for the lower-case form
// as well, and a name it does not have reaches the host as given, so that the host itself says
// whether the file exists.
class NameResolver {
  public:
    explicit NameResolver(DriveMap drives) : drives_(std::move(drives)) {}

    const DriveMap& drives() const { return drives_; }
    // `current` is nothing when the working directory no longer exists.
    HostName resolve(std::string_view name, const DosLocation* current);
    // The program made this file: a kept listing of its directory learns of it.
    void note_created(const std::string& host_path);

  private:
    struct Entry {
        std::optional<std::string> name;
        std::uint16_t error = 0;
        int host_error = 0;
    };
    Entry find_entry(const std::string& directory, const std::string& wanted);
    // A directory on the way to the working directory, spelled as the working directory is
    // (its host name, whatever other name folds alike); nothing off that way.
    static std::optional<std::string> working_spelling(const DosLocation* here,
                                                       const std::vector<std::string>& host_path,
                                                       const std::string& component);
    // One component of a name found in the directory `host_path` stands for: a directory on
    // the way, or the last component, which need not exist. False with the error in `result`.
    bool step_into(const std::string& root, std::vector<std::string>& host_path,
                   const std::string& component, bool last, HostName& result);

    DriveMap drives_;
    // Each listed directory: the folded name of each entry to the first entry in byte order.
    std::unordered_map<std::string, std::map<std::string, std::string>> listings_;
};

}  // namespace topic_export::platform
