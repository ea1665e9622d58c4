#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.hpp"

namespace topic_export::platform {

// The components of a DOS path: `\` and `/` both separate, separators in a row count as one.
std::vector<std::string_view> split_components(std::string_view path);

// A component as the 8.3 form reads it: blanks at the end of base name and extension dropped.
std::string trim_component(std::string_view component);

// A name as DOS compares names: the letters a-z in upper case, every other byte as it is.
std::string fold_name_case(std::string_view name);
char fold_name_case(char c);
// The other way, for a host that stores names in lower case: A-Z in lower case.
std::string lower_name_case(std::string_view name);

enum class DosDevice : std::uint8_t { none, null_device, console, printer, serial };
// The first of DOS's names of a device (NUL, CON, PRN, AUX); empty for none.
std::string_view device_name(DosDevice device);

// A DOS name taken apart by the rules that every host follows, so that one name has one
// meaning everywhere:
// - a drive letter and colon, or none for the current drive; a letter alone (`M:`) is that
//   drive's current directory, as a name without a separator after it;
// - from the root after `\` or `/`, else from the current directory; two separators at the
//   start (`\\server\share\...`, no drive) name a network share;
// - blanks at the end of a component's base name and extension dropped, and a component of
//   blanks alone read as separators in a row (a padded field before a backslash);
// - DOS's device names as the last component, in any directory and with any extension;
// - a name that ends in a separator or in blanks names a directory: path not found;
// - `"`, `<`, `>`, `|` and a colon after the drive are characters that no host can store in a
//   name alike (Windows refuses them, a Unix host would take them): an invalid name.
struct DosName {
    std::optional<std::uint8_t> drive;  // the letter given, 0 for A
    bool network = false;               // the first two components are server and share
    bool from_root = false;
    std::vector<std::string> components;  // trimmed; "." and ".." as given
    DosDevice device = DosDevice::none;   // the last component names a device
    std::uint16_t error = 0;  // the DOS extended error when the name is refused (dos_codes)
};
DosName parse_dos_name(std::string_view name);

}  // namespace topic_export::platform
