#include "platform/windows/wide_glyphs.hpp"

#include <gtest/gtest.h>

namespace topic_export::platform {
namespace {

TEST(WideGlyphs, CodePage437BytesTravelAsTheirGlyphs) {
    EXPECT_EQ(glyph_code_unit(0xCD), L'\u2550');
    EXPECT_EQ(glyph_code_unit(0x9A), L'\u00DC');
    EXPECT_EQ(glyph_code_unit(0x01), L'\u263A');
    EXPECT_EQ(glyph_code_unit(0x00), L' ');
    EXPECT_EQ(wide_of_cp437("M\x9ALLER.ZIP"), L"M\u00DCLLER.ZIP");
    EXPECT_EQ(cp437_of_wide(L"\u00C7AF\u00C9\u20AC", '?'),
              "\x80"
              "AF\x90?");
    EXPECT_EQ(cp437_of_code_unit(L'\u00E4'), 0x84);
    EXPECT_EQ(cp437_of_code_unit(L'\u20AC'), std::nullopt);
    // The pictures of the control bytes are no way to a control byte.
    EXPECT_EQ(cp437_of_code_unit(L'\u263A'), std::nullopt);
    EXPECT_EQ(cp437_of_code_unit(L'\u00A0'), 0xFF);
}

}  // namespace
}  // namespace topic_export::platform
