#pragma once

#include <locale.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/charset.hpp"

namespace topic_export::platform {

// Where the glyphs go. A terminal keeps one cell per byte and may take bytes 0x80-0x9F as C1
// controls whatever the locale; a transcript (a pipe, a log file) has no cells, and its bytes
// 0x80-0x9F are controls only where the codeset itself maps them to C1 controls.
enum class CharsetUse : std::uint8_t { terminal, transcript };

// The character set of the environment's locale (LC_ALL, LC_CTYPE, LANG), as
// nl_langinfo(CODESET) names it; the global locale is left alone.
std::unique_ptr<Charset> charset_of_locale(CharsetUse use);
// The locale's codeset is ASCII (the C and POSIX locales, an unknown locale).
bool locale_is_ascii();
// A codeset as iconv names it: glyphs converted with iconv, `?` where the codeset has none (or,
// on a terminal and given the locale, where its form is not one column wide there); UTF-8 when
// the codeset is UTF-8 or iconv does not know it.
std::unique_ptr<Charset> charset_named(std::string_view codeset, locale_t locale = locale_t{},
                                       CharsetUse use = CharsetUse::terminal);

}  // namespace topic_export::platform
