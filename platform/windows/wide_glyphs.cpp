/*
 * Converts between code page 437 bytes and UTF-16, one unit for one byte. The way out reads a
 * table of 256 units, decoded from the UTF-8 glyphs of cp437_glyph; the way back turns the unit
 * into UTF-8 and asks cp437_byte.
 */
#include "platform/windows/wide_glyphs.hpp"

#include <array>

#include "platform/cp437.hpp"

namespace topic_export::platform {
namespace {

// The one code point of a glyph's UTF-8 form; every glyph lies in the Basic Multilingual Plane.
wchar_t code_point_of(std::string_view utf8) {
    const auto lead = static_cast<std::uint8_t>(utf8.front());
    std::uint32_t code = 0;
    std::size_t length = utf8_sequence_length(lead);
    if (length <= 1) return static_cast<wchar_t>(lead);
    // Keeps the payload bits of the lead byte. For the bytes C3 9C the length is 2, the mask 0x1F
    // and the code 0x03; the next byte adds six bits, giving 0xDC.
    code = lead & (0xFFu >> (length + 1));
    for (std::size_t at = 1; at < length && at < utf8.size(); ++at) {
        code = (code << 6) | (static_cast<std::uint8_t>(utf8[at]) & 0x3Fu);
    }
    return static_cast<wchar_t>(code);
}

const std::array<wchar_t, 256>& glyph_units() {
    // Filled once, at the first call, and only read afterwards.
    static const std::array<wchar_t, 256> units = [] {
        std::array<wchar_t, 256> table{};
        for (std::size_t byte = 0; byte < table.size(); ++byte) {
            table[byte] = code_point_of(cp437_glyph(static_cast<std::uint8_t>(byte)));
        }
        return table;
    }();
    return units;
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
    // A lone surrogate is no character of its own.
    if (unit >= 0xD800 && unit <= 0xDFFF) return std::nullopt;
    const auto byte = cp437_byte(utf8_of(static_cast<std::uint32_t>(unit)));
    // The picture of a control byte must not turn into that control byte, so a result below 0x80
    // is refused.
    if (!byte || *byte < 0x80) return std::nullopt;
    return byte;
}

// The result has one byte for each unit, so a surrogate pair becomes two `unmapped` characters.
std::string cp437_of_wide(std::wstring_view text, char unmapped) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t unit : text) {
        const auto byte = cp437_of_code_unit(unit);
        out.push_back(byte ? static_cast<char>(*byte) : unmapped);
    }
    return out;
}

}  // namespace topic_export::platform
