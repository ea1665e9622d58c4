#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace topic_export::platform {

// The UTF-8 form of the glyph that the PC screen shows for a byte.
std::string_view cp437_glyph(std::uint8_t byte);

// The byte whose glyph is this one UTF-8 character, if code page 437 has it.
std::optional<std::uint8_t> cp437_byte(std::string_view utf8);

// A Unicode character as UTF-8.
std::string utf8_of(std::uint32_t code);

// How many bytes a UTF-8 sequence with this lead byte has (0 for a byte that cannot lead).
std::size_t utf8_sequence_length(std::uint8_t lead);

// Names: bytes 0x80-0xFF are code page 437 letters and travel to the host as UTF-8; bytes
// below 0x80 stay as they are.
std::string cp437_to_utf8(std::string_view bytes);
// The host's UTF-8 back to code page 437; a character without a code page 437 form (or a byte
// that is no valid UTF-8) becomes `unmapped`.
std::string utf8_to_cp437(std::string_view utf8, char unmapped);

}  // namespace topic_export::platform
