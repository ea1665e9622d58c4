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
    EXPECT_EQ(ansi->glyph(0x9F), "?");  // ƒ is 0x83 there, among the C1 controls
    for (int byte = 0; byte < 256; ++byte) {
        const std::string_view shown = ansi->glyph(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(std::ranges::none_of(shown, [](char c) {
            const auto b = static_cast<std::uint8_t>(c);
            return b < 0x20 || b == 0x7F || (b >= 0x80 && b <= 0x9F);
        })) << byte;
    }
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
