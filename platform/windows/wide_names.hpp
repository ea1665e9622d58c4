#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_components.hpp"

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

// A DOS name as Windows takes it: its drive, share or root and its components as they were
// taken apart, the bytes as UTF-16. The directory form leaves out the last component: empty for
// a name in the current directory, "M:" for one in that drive's current directory.
std::wstring windows_path_of(const DosName& name);
std::wstring windows_directory_of(const DosName& name);

// Whether Windows takes a last component for one of its own devices that DOS did not have
// (COM5, LPT9, CONIN$): such a name reaches its file only in the full \\?\ form.
bool reserved_on_windows(std::string_view component);

}  // namespace topic_export::platform
