/*
 * Checks the glyph table by samples and for duplicates, the search from glyph back to byte, and
 * the name conversions in both directions. The samples include bytes that are controls in ASCII,
 * where the screen form and the name form differ.
 */
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

#include <set>

namespace topic_export::platform {
namespace {

TEST(Cp437Glyphs, ShowEveryByteAsItsPcGlyph) {
    struct Case {
        std::uint8_t byte;
        std::string_view glyph;
    };
    for (const auto& [byte, glyph] : std::vector<Case>{{0x00, " "},
                                                       {0x01, "☺"},
                                                       {0x03, "♥"},
                                                       {0x0D, "♪"},
                                                       {0x0A, "◙"},
                                                       {0x20, " "},
                                                       {0x41, "A"},
                                                       {0x7F, "⌂"},
                                                       {0x84, "ä"},
                                                       {0x8E, "Ä"},
                                                       {0xB3, "│"},
                                                       {0xE1, "ß"},
                                                       {0xFF, "\u00A0"}}) {
        // The int form makes a failure print the byte's number instead of a raw character.
        EXPECT_EQ(cp437_glyph(byte), glyph) << int{byte};
    }
    // Starts at 1 because NUL and 0x20 share the blank. With the other 255 glyphs all different,
    // the search in cp437_byte has one possible answer for each.
    std::set<std::string_view> distinct;
    for (int byte = 1; byte < 256; ++byte)
        distinct.insert(cp437_glyph(static_cast<std::uint8_t>(byte)));
    EXPECT_EQ(distinct.size(), 255u);
}

TEST(Cp437Glyphs, TypedCharactersMapBack) {
    EXPECT_EQ(cp437_byte("ä"), 0x84);
    EXPECT_EQ(cp437_byte("A"), 0x41);
    EXPECT_EQ(cp437_byte("€"), std::nullopt);
}

TEST(Cp437Names, TravelAsUtf8AndBack) {
    EXPECT_EQ(cp437_to_utf8("M\x9A"
                            "LLER.ZIP"),
              "MÜLLER.ZIP");
    EXPECT_EQ(utf8_to_cp437("MÜLLER.ZIP", '?'),
              "M\x9A"
              "LLER.ZIP");
    // The three bytes of € shrink to one `?`, and the stray 0xFF gives another.
    EXPECT_EQ(utf8_to_cp437("a€b\xFF", '?'), "a?b?");
    // Control glyphs are screen forms only: a name keeps bytes below 0x80 as they are.
    EXPECT_EQ(utf8_to_cp437("☺", '?'), "?");
}

}  // namespace
}  // namespace topic_export::platform
