/*
 * Takes a DOS path apart without touching a file system. parse_dos_name strips the drive, notes
 * root and network, splits the rest at separators, trims each part, and finally looks the last one
 * up among the device names. A refusal returns at once with the error set, so the other fields may
 * then be only partly filled.
 */
#include "platform/dos_components.hpp"

#include <array>

namespace topic_export::platform {
namespace {

std::string rtrim_blanks(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view()
                                                     : text.substr(0, end + 1));
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

struct DeviceName {
    std::string_view name;
    DosDevice device;
};
// DOS's own character devices; COM5 or LPT4 are ordinary names to it.
constexpr std::array<DeviceName, 12> device_names{{
    {"NUL", DosDevice::null_device},
    {"CON", DosDevice::console},
    {"PRN", DosDevice::printer},
    {"LPT1", DosDevice::printer},
    {"LPT2", DosDevice::printer},
    {"LPT3", DosDevice::printer},
    {"AUX", DosDevice::serial},
    {"COM1", DosDevice::serial},
    {"COM2", DosDevice::serial},
    {"COM3", DosDevice::serial},
    {"COM4", DosDevice::serial},
    {"CLOCK$", DosDevice::null_device},
}};

// Everything from the first dot on is ignored and case is folded, so `lpt3.dat` is looked up as
// LPT3.
DosDevice device_of(std::string_view component) {
    const std::string base = fold_name_case(component.substr(0, component.find('.')));
    for (const auto& known : device_names) {
        if (known.name == base) return known.device;
    }
    return DosDevice::none;
}

}  // namespace

// The parts are views into `path` and live no longer than its bytes.
std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = path.find_first_of("\\/", at);
        const std::size_t stop = end == std::string_view::npos ? path.size() : end;
        // An empty stretch between two separators, or after a last one, adds no part.
        if (stop > at) parts.push_back(path.substr(at, stop - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return parts;
}

std::string trim_component(std::string_view component) {
    const std::string whole = rtrim_blanks(component);
    // Must come before the split at the dot, which would leave `.` empty and turn `..` into a
    // different name.
    if (whole == "." || whole == "..") return whole;
    // The first dot divides, so `A.B.C` has the extension `B.C`. Blanks inside or in front of a
    // part stay.
    const std::size_t dot = component.find('.');
    if (dot == std::string_view::npos) return whole;
    const std::string base = rtrim_blanks(component.substr(0, dot));
    const std::string extension = rtrim_blanks(component.substr(dot + 1));
    return extension.empty() ? base : base + "." + extension;
}

char fold_name_case(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

std::string fold_name_case(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = fold_name_case(c);
    return folded;
}

std::string lower_name_case(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
    }
    return lowered;
}

std::string_view device_name(DosDevice device) {
    // Several names share a device, so the order of the table decides: PRN has to stand before
    // LPT1.
    for (const auto& known : device_names) {
        if (known.device == device) return known.name;
    }
    return {};
}

DosName parse_dos_name(std::string_view name) {
    DosName parsed;
    if (name.size() >= 2 && name[1] == ':') {
        const char letter = fold_name_case(name[0]);
        if (letter < 'A' || letter > 'Z') {
            parsed.error = dos_codes::invalid_drive;
            return parsed;
        }
        parsed.drive = static_cast<std::uint8_t>(letter - 'A');
        name.remove_prefix(2);
    }
    parsed.from_root = !name.empty() && is_separator(name.front());
    // Needs the drive already stripped: `C:\\BBS` has two separators too, but is a plain path on
    // C.
    parsed.network =
        !parsed.drive && name.size() >= 2 && is_separator(name[0]) && is_separator(name[1]);
    const auto parts = split_components(name);
    // The empty test comes first because `C:` leaves an empty name, which has no last character.
    if (parts.empty() || is_separator(name.back())) {
        parsed.error = dos_codes::path_not_found;
        return parsed;
    }
    for (std::size_t index = 0; index < parts.size(); ++index) {
        std::string component = trim_component(parts[index]);
        if (component.empty()) {
            // Blanks in the last place would name a directory and are refused; elsewhere they are
            // skipped, so `m:    \FILES.DAT` keeps FILES.DAT alone.
            if (index + 1 == parts.size()) {
                parsed.error = dos_codes::path_not_found;
                return parsed;
            }
            continue;
        }
        // The drive's own colon is already gone, so one found here is misplaced.
        if (component.find_first_of("\"<>|:") != std::string::npos) {
            parsed.error = dos_codes::invalid_name;
            return parsed;
        }
        parsed.components.push_back(std::move(component));
    }
    // A share needs its server, its name and a name on it.
    if (parsed.network && parsed.components.size() < 3) {
        parsed.error = dos_codes::path_not_found;
        return parsed;
    }
    // There is a last component here: the loop returns when the final part trims to nothing.
    parsed.device = device_of(parsed.components.back());
    return parsed;
}

}  // namespace topic_export::platform
