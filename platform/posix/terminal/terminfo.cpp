#include "platform/posix/terminal/terminfo.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/posix/file_reading.hpp"

namespace topic_export::platform {
namespace {

constexpr std::string_view system_directories[] = {"/etc/terminfo", "/lib/terminfo",
                                                   "/usr/share/terminfo", "/usr/lib/terminfo"};
// The compiled format: 16-bit numbers, or 32-bit ones in the extended format.
constexpr int legacy_magic = 0432;
constexpr int wide_magic = 01036;
constexpr std::size_t cursor_address = 10;  // cup among the string capabilities
constexpr std::size_t header_size = 12;
constexpr std::size_t longest_entry = 1 << 16;

int little_endian_16(std::string_view bytes, std::size_t at) {
    const auto low = static_cast<std::uint8_t>(bytes[at]);
    const auto high = static_cast<std::uint8_t>(bytes[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// An entry of the database; nothing when there is none. (Plain POSIX reads: the streams of the
// C++ library would cost the start of every run their locale's set-up.)
std::optional<std::string> read_file(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) return std::nullopt;
    std::string contents(longest_entry, '\0');
    contents.resize(read_file_into(path.c_str(), contents));
    return contents;
}

std::optional<std::string> read_entry(const std::string& directory, std::string_view name) {
    char hex[3] = {};
    static constexpr char digits[] = "0123456789abcdef";
    hex[0] = digits[(static_cast<std::uint8_t>(name.front()) >> 4) & 0xF];
    hex[1] = digits[static_cast<std::uint8_t>(name.front()) & 0xF];
    for (const std::string& folder : {std::string(1, name.front()), std::string(hex)}) {
        if (auto entry = read_file(directory + "/" + folder + "/" + std::string(name)))
            return entry;
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> terminfo_directories() {
    std::vector<std::string> directories;
    if (const char* own = std::getenv("TERMINFO"); own != nullptr && *own != '\0') {
        directories.emplace_back(own);
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        directories.push_back(std::string(home) + "/.terminfo");
    }
    auto add_system = [&] {
        for (const auto directory : system_directories) directories.emplace_back(directory);
    };
    if (const char* list = std::getenv("TERMINFO_DIRS"); list != nullptr) {
        std::string_view rest(list);
        for (;;) {
            const std::size_t end = std::min(rest.find(':'), rest.size());
            if (end == 0) {
                add_system();
            } else {
                directories.emplace_back(rest.substr(0, end));
            }
            if (end == rest.size()) break;
            rest.remove_prefix(end + 1);
        }
    }
    add_system();
    return directories;
}

std::optional<bool> entry_has_ansi_cursor_addressing(std::string_view entry) {
    if (entry.size() < header_size) return std::nullopt;
    const int magic = little_endian_16(entry, 0);
    if (magic != legacy_magic && magic != wide_magic) return std::nullopt;
    const int names = little_endian_16(entry, 2);
    const int booleans = little_endian_16(entry, 4);
    const int numbers = little_endian_16(entry, 6);
    const int strings = little_endian_16(entry, 8);
    if (names < 0 || booleans < 0 || numbers < 0 || strings < 0) return std::nullopt;
    std::size_t at = header_size + static_cast<std::size_t>(names + booleans);
    at += at % 2;  // the numbers start on an even byte
    at += static_cast<std::size_t>(numbers) * (magic == wide_magic ? 4 : 2);
    if (static_cast<std::size_t>(strings) <= cursor_address) return false;
    const std::size_t offset_at = at + cursor_address * 2;
    if (offset_at + 2 > entry.size()) return std::nullopt;
    const int offset = little_endian_16(entry, offset_at);
    if (offset < 0) return false;  // -1 absent, -2 cancelled
    const std::size_t table = at + static_cast<std::size_t>(strings) * 2;
    const std::size_t start = table + static_cast<std::size_t>(offset);
    if (start >= entry.size()) return std::nullopt;
    std::string_view cup = entry.substr(start);
    cup = cup.substr(0, cup.find('\0'));
    // The ANSI form, CSI row ; column H (ECMA-48's CUP), with or without a delay (`$<5>`); a
    // terminal that places its cursor otherwise (VT52's ESC Y, ADM-3A's and Wyse's ESC =) is
    // given lines, as one without cursor addressing.
    if (const auto delay = cup.rfind("$<"); delay != std::string_view::npos && cup.ends_with('>'))
        cup = cup.substr(0, delay);
    return cup.starts_with("\x1b[") && cup.ends_with('H');
}

bool terminal_places_cursor(const char* term) {
    if (term == nullptr || *term == '\0') return true;  // nothing known against it
    const std::string_view name(term);
    if (name == "dumb") return false;
    if (name.find('/') != std::string_view::npos) return true;  // no path into the database
    for (const auto& directory : terminfo_directories()) {
        if (const auto entry = read_entry(directory, name)) {
            return entry_has_ansi_cursor_addressing(*entry).value_or(true);
        }
    }
    return true;
}

}  // namespace topic_export::platform
