#include "platform/windows/wide_names.hpp"

#include <array>
#include <optional>
#include <unordered_map>

#include "platform/cp437.hpp"
#include "platform/dos_components.hpp"

namespace topic_export::platform {
namespace {

// The one code point of a glyph's UTF-8 form; every glyph lies in the Basic Multilingual Plane.
wchar_t code_point_of(std::string_view utf8) {
    const auto lead = static_cast<std::uint8_t>(utf8.front());
    std::uint32_t code = 0;
    std::size_t length = utf8_sequence_length(lead);
    if (length <= 1) return static_cast<wchar_t>(lead);
    code = lead & (0xFFu >> (length + 1));
    for (std::size_t at = 1; at < length && at < utf8.size(); ++at) {
        code = (code << 6) | (static_cast<std::uint8_t>(utf8[at]) & 0x3Fu);
    }
    return static_cast<wchar_t>(code);
}

const std::array<wchar_t, 256>& glyph_units() {
    static const std::array<wchar_t, 256> units = [] {
        std::array<wchar_t, 256> table{};
        for (std::size_t byte = 0; byte < table.size(); ++byte) {
            table[byte] = code_point_of(cp437_glyph(static_cast<std::uint8_t>(byte)));
        }
        return table;
    }();
    return units;
}

const std::unordered_map<wchar_t, std::uint8_t>& bytes_of_units() {
    static const std::unordered_map<wchar_t, std::uint8_t> bytes = [] {
        std::unordered_map<wchar_t, std::uint8_t> map;
        for (std::size_t byte = 0x80; byte < 0x100; ++byte) {
            map.emplace(glyph_units()[byte], static_cast<std::uint8_t>(byte));
        }
        return map;
    }();
    return bytes;
}

}  // namespace

wchar_t glyph_code_unit(std::uint8_t byte) {
    return glyph_units()[byte];
}

std::wstring wide_of_cp437(std::string_view bytes) {
    std::wstring wide;
    wide.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        wide.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : glyph_units()[byte]);
    }
    return wide;
}

std::optional<std::uint8_t> cp437_of_code_unit(wchar_t unit) {
    if (unit < 0x80) return static_cast<std::uint8_t>(unit);
    const auto& bytes = bytes_of_units();
    const auto found = bytes.find(unit);
    if (found == bytes.end()) return std::nullopt;
    return found->second;
}

std::string cp437_of_wide(std::wstring_view text, char unmapped) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t unit : text) {
        const auto byte = cp437_of_code_unit(unit);
        out.push_back(byte ? static_cast<char>(*byte) : unmapped);
    }
    return out;
}

namespace {

std::wstring joined(const DosName& name, std::size_t count) {
    std::string path;
    if (name.network) {
        path = "\\\\";
    } else {
        if (name.drive) path = {static_cast<char>('A' + *name.drive), ':'};
        if (name.from_root) path.push_back('\\');
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (index > 0) path.push_back('\\');
        path += name.components[index];
    }
    return wide_of_cp437(path);
}

}  // namespace

std::wstring windows_path_of(const DosName& name) {
    return joined(name, name.components.size());
}

std::wstring windows_directory_of(const DosName& name) {
    return joined(name, name.components.empty() ? 0 : name.components.size() - 1);
}

bool reserved_on_windows(std::string_view component) {
    const std::string base = fold_name_case(component.substr(0, component.find('.')));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$") {
        return true;
    }
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '0' && base[3] <= '9';
}

}  // namespace topic_export::platform
