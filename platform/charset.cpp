#include "platform/charset.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/cp437.hpp"

namespace topic_export::platform {
namespace {

constexpr std::string_view utf8_names[] = {"UTF-8", "utf-8", "UTF8", "utf8"};

bool names_utf8(std::string_view codeset) {
    return std::ranges::find(utf8_names, codeset) != std::end(utf8_names);
}

bool shows_as_control(std::string_view bytes) {
    return std::ranges::any_of(bytes, [](char c) {
        const auto byte = static_cast<std::uint8_t>(c);
        return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F);
    });
}

// `text` converted by `descriptor`; nothing when a character has no form there.
std::optional<std::string> converted(iconv_t descriptor, std::string_view text, int& error) {
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    error = 0;
    if (iconv(descriptor, &in, &in_left, &to, &to_left) == static_cast<std::size_t>(-1)) {
        error = errno;
        return std::nullopt;
    }
    if (iconv(descriptor, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) {
        error = errno;
        return std::nullopt;
    }
    out.resize(out.size() - to_left);
    return out;
}

}  // namespace

std::unique_ptr<Charset> Charset::of_locale() {
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t{});
    if (locale == locale_t{}) return named("ANSI_X3.4-1968");  // an unknown locale is C
    const std::string codeset = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return named(codeset);
}

std::unique_ptr<Charset> Charset::named(std::string_view codeset) {
    std::unique_ptr<Charset> charset(new Charset());
    for (std::size_t byte = 0; byte < charset->glyphs_.size(); ++byte) {
        charset->glyphs_[byte] = std::string(cp437_glyph(static_cast<std::uint8_t>(byte)));
    }
    const std::string name(codeset);
    if (names_utf8(name)) return charset;
    const iconv_t to_terminal = iconv_open(name.c_str(), "UTF-8");
    if (to_terminal == iconv_t(-1)) return charset;
    const iconv_t from_terminal = iconv_open("UTF-8", name.c_str());
    if (from_terminal != iconv_t(-1)) {
        charset->from_terminal_ = from_terminal;
        for (auto& glyph : charset->glyphs_) {
            int error = 0;
            const auto shown = converted(to_terminal, glyph, error);
            glyph = shown && !shows_as_control(*shown) ? *shown : "?";
        }
    }
    iconv_close(to_terminal);
    return charset;
}

const Charset& Charset::utf8() {
    static const std::unique_ptr<Charset> charset = named("UTF-8");
    return *charset;
}

Charset::~Charset() {
    if (from_terminal_ != nullptr) iconv_close(static_cast<iconv_t>(from_terminal_));
}

Charset::TypedCharacter Charset::typed(std::string_view bytes) const {
    if (is_utf8()) {
        const std::size_t length = utf8_sequence_length(static_cast<std::uint8_t>(bytes.front()));
        if (length < 2 || bytes.size() > length) return {};
        for (char c : bytes.substr(1)) {
            if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) return {};
        }
        if (bytes.size() < length) return {Typed::partial, 0};
        return {Typed::whole, cp437_byte(bytes).value_or(0)};
    }
    int error = 0;
    const auto text = converted(static_cast<iconv_t>(from_terminal_), bytes, error);
    if (!text) return {error == EINVAL ? Typed::partial : Typed::invalid, 0};
    return {Typed::whole, cp437_byte(*text).value_or(0)};
}

}  // namespace topic_export::platform
