/*
 * Builds a table of 256 display strings from the code page 437 glyphs, which a derived character
 * set can convert once, and reads typed UTF-8 back to a byte.
 */
#include "platform/charset.hpp"

#include <algorithm>

#include "platform/cp437.hpp"

namespace topic_export::platform {
namespace {

bool shows_as_control(std::string_view bytes, bool c1_controls) {
    return std::ranges::any_of(bytes, [&](char c) {
        const auto byte = static_cast<std::uint8_t>(c);
        return byte < 0x20 || byte == 0x7F || (c1_controls && byte >= 0x80 && byte <= 0x9F);
    });
}

}  // namespace

Charset::Charset() {
    for (std::size_t byte = 0; byte < glyphs_.size(); ++byte) {
        glyphs_[byte] = std::string(cp437_glyph(static_cast<std::uint8_t>(byte)));
    }
}

const Charset& Charset::utf8() {
    static const Charset charset;
    return charset;
}

void Charset::show_glyphs_as(
    const std::function<std::optional<std::string>(std::string_view)>& convert, bool c1_controls) {
    for (auto& glyph : glyphs_) {
        const auto shown = convert(glyph);
        // A glyph that fails conversion, comes out empty or holds a control byte becomes `?`.
        glyph = shown && !shown->empty() && !shows_as_control(*shown, c1_controls) ? *shown : "?";
    }
}

// `bytes` must not be empty. For ☺, E2 98 is partial and E2 98 BA is whole with byte 0x01; a lone
// continuation byte such as 98 is invalid.
Charset::TypedCharacter Charset::typed(std::string_view bytes) const {
    const std::size_t length = utf8_sequence_length(static_cast<std::uint8_t>(bytes.front()));
    if (length < 2 || bytes.size() > length) return {};
    for (char c : bytes.substr(1)) {
        if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) return {};
    }
    if (bytes.size() < length) return {Typed::partial, 0};
    return {Typed::whole, cp437_byte(bytes).value_or(0)};
}

}  // namespace topic_export::platform
