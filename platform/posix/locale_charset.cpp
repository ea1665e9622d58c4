#include "platform/posix/locale_charset.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <optional>
#include <string>

#include "platform/cp437.hpp"

namespace topic_export::platform {
namespace {

constexpr std::string_view utf8_names[] = {"UTF-8", "utf-8", "UTF8", "utf8"};

// `text` converted by `descriptor`; nothing when a character has no form there (`error` then
// tells EILSEQ from EINVAL, an incomplete character).
std::optional<std::string> converted(iconv_t descriptor, std::string_view text, int& error) {
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    error = 0;
    if (iconv(descriptor, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1) ||
        iconv(descriptor, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) {
        error = errno;
        return std::nullopt;
    }
    out.resize(out.size() - to_left);
    return out;
}

// How many columns a character's form in a locale takes (wcwidth); -1 when the locale does
// not read it as one character.
int columns_in(locale_t locale, std::string_view form) {
    const locale_t before = uselocale(locale);
    std::mbstate_t state{};
    wchar_t character = 0;
    const std::size_t used = std::mbrtowc(&character, form.data(), form.size(), &state);
    const int columns = used == form.size() ? ::wcwidth(character) : -1;
    uselocale(before);
    return columns;
}

// Whether a codeset reads a lone byte 0x80-0x9F as a C1 control (ISO 8859 does; CP1252 has
// characters there, Shift_JIS and GB18030 the first bytes of two-byte characters).
bool maps_c1_controls(iconv_t from_codeset) {
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        const std::string lone(1, static_cast<char>(byte));
        int error = 0;
        const auto text = converted(from_codeset, lone, error);
        if (text && text->size() == 2 && static_cast<std::uint8_t>((*text)[0]) == 0xC2 &&
            static_cast<std::uint8_t>((*text)[1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

// A codeset other than UTF-8: typed bytes are read through iconv as well. On a terminal, where
// the locale is known, a glyph whose form there is not one column wide (the box glyphs of the
// East Asian codesets take two) is `?`, so that every byte keeps its one cell.
class IconvCharset final : public Charset {
  public:
    IconvCharset(iconv_t to_terminal, iconv_t from_terminal, locale_t locale, CharsetUse use)
        : from_terminal_(from_terminal) {
        const bool cells = use == CharsetUse::terminal;
        show_glyphs_as(
            [&](std::string_view glyph) {
                int error = 0;
                auto form = converted(to_terminal, glyph, error);
                if (form && cells && locale != locale_t{} && columns_in(locale, *form) != 1) {
                    form.reset();
                }
                return form;
            },
            cells || maps_c1_controls(from_terminal));
    }
    ~IconvCharset() override { iconv_close(from_terminal_); }

    TypedCharacter typed(std::string_view bytes) const override {
        int error = 0;
        const auto text = converted(from_terminal_, bytes, error);
        if (!text) return {error == EINVAL ? Typed::partial : Typed::invalid, 0};
        return {Typed::whole, cp437_byte(*text).value_or(0)};
    }

  private:
    iconv_t from_terminal_;
};

}  // namespace

bool locale_is_ascii() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (locale == locale_t{}) return true;
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII";
}

std::unique_ptr<Charset> charset_of_locale(CharsetUse use) {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (locale == locale_t{}) {
        return charset_named("ANSI_X3.4-1968", locale_t{}, use);  // an unknown locale is C
    }
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    auto charset = charset_named(codeset, locale, use);
    freelocale(locale);
    return charset;
}

std::unique_ptr<Charset> charset_named(std::string_view codeset, locale_t locale, CharsetUse use) {
    const std::string name(codeset);
    if (std::ranges::find(utf8_names, codeset) != std::end(utf8_names)) {
        return std::make_unique<Charset>();
    }
    const iconv_t to_terminal = iconv_open(name.c_str(), "UTF-8");
    if (to_terminal == iconv_t(-1)) return std::make_unique<Charset>();
    const iconv_t from_terminal = iconv_open("UTF-8", name.c_str());
    std::unique_ptr<Charset> charset;
    if (from_terminal == iconv_t(-1)) {
        charset = std::make_unique<Charset>();
    } else {
        charset = std::make_unique<IconvCharset>(to_terminal, from_terminal, locale, use);
    }
    iconv_close(to_terminal);
    return charset;
}

}  // namespace topic_export::platform
