#include "platform/windows/code_page_charset.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace topic_export::platform {
namespace {

TEST(CodePageCharset, ShowsEachGlyphInTheCodePageOrAsAQuestionMark) {
    const auto ansi = charset_of_code_page(1252);
    EXPECT_EQ(ansi->glyph(0x9A), "\xDC");  // Ü
    EXPECT_EQ(ansi->glyph(0x41), "A");
    EXPECT_EQ(ansi->glyph(0xCD), "?");  // ═, and no best-fit look-alike
    // Bytes 0x80-0x9F are characters of the code page: ƒ and • keep their forms.
    EXPECT_EQ(ansi->glyph(0x9F), "\x83");  // ƒ
    EXPECT_EQ(ansi->glyph(0x07), "\x95");  // •
    for (int byte = 0; byte < 256; ++byte) {
        const std::string_view shown = ansi->glyph(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(std::ranges::none_of(shown, [](char c) {
            const auto b = static_cast<std::uint8_t>(c);
            return b < 0x20 || b == 0x7F;
        })) << byte;
    }
    // Code page 932 encodes the box glyphs with lead bytes among 0x80-0x9F.
    const auto japanese = charset_of_code_page(932);
    EXPECT_EQ(japanese->glyph(0xC4), "\x84\x9F");  // ─
    EXPECT_EQ(charset_of_code_page(65001)->glyph(0xCD), "═");
}

TEST(CodePageCharset, ReadsARepliesCharacterInTheCodePage) {
    const auto ansi = charset_of_code_page(1252);
    const auto u_umlaut = ansi->typed("\xDC");  // Ü
    EXPECT_EQ(u_umlaut.typed, Charset::Typed::whole);
    EXPECT_EQ(u_umlaut.byte, 0x9A);
    EXPECT_EQ(ansi->typed("\x80").byte, 0);  // €: no code page 437 form
    const auto japanese = charset_of_code_page(932);
    EXPECT_EQ(japanese->typed("\x82").typed, Charset::Typed::partial);  // a lead byte
}

}  // namespace
}  // namespace topic_export::platform
