#pragma once

#include <locale.h>

#include <memory>
#include <string_view>

#include "platform/charset.hpp"

namespace topic_export::platform {

// The character set of the environment's locale (LC_ALL, LC_CTYPE, LANG), as
// nl_langinfo(CODESET) names it; the global locale is left alone.
std::unique_ptr<Charset> charset_of_locale();
// The locale's codeset is ASCII (the C and POSIX locales, an unknown locale).
bool locale_is_ascii();
// A codeset as iconv names it: glyphs converted with iconv, `?` where the codeset has none (or,
// given the locale, where its form is not one column wide there); UTF-8 when the codeset is
// UTF-8 or iconv does not know it.
std::unique_ptr<Charset> charset_named(std::string_view codeset, locale_t locale = locale_t{});

}  // namespace topic_export::platform
