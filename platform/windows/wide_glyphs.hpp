#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace topic_export::platform {

// The UTF-16 code unit of the glyph the PC screen shows for a byte (NUL shows as a blank).
wchar_t glyph_code_unit(std::uint8_t byte);
// Code page 437 bytes as UTF-16: bytes below 0x80 stay as they are, the others are their
// glyphs.
std::wstring wide_of_cp437(std::string_view bytes);
// A UTF-16 code unit as code page 437 (bytes below 0x80 as they are); nothing where code page
// 437 has none.
std::optional<std::uint8_t> cp437_of_code_unit(wchar_t unit);
// UTF-16 as code page 437, `unmapped` where it has none.
std::string cp437_of_wide(std::wstring_view text, char unmapped);

}  // namespace topic_export::platform
