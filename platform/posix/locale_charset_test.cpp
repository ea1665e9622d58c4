/*
 * Checks the charsets that `charset_named` builds, in both directions: a code page 437 byte to the
 * bytes shown for it, and typed bytes back to a code page 437 byte. Most tests walk a table of
 * codeset, input and expected result, and build a fresh charset for each row or codeset. The last
 * one feeds a charset through `KeyDecoder` to see whole keys come out. Each test first makes sure
 * that iconv can convert at all, since the expected bytes come from its tables.
 */
#include "platform/posix/locale_charset.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <deque>

#include "platform/key_decoder.hpp"

#include <algorithm>
#include <vector>

namespace topic_export::platform {
namespace {

// The host's iconv with its conversion modules: a cross-built program under emulation finds
// them only where the target's are installed.
bool iconv_has_its_modules() {
    // When `iconv_open` fails, `charset_named` falls back to UTF-8, so without this probe the
    // Latin-1 rows would fail with UTF-8 bytes and not tell why.
    const iconv_t probe = iconv_open("ISO-8859-1", "UTF-8");
    if (probe == iconv_t(-1)) return false;
    iconv_close(probe);
    return true;
}

// A macro because `GTEST_SKIP` returns from the function it stands in: inside a helper function it
// would leave only the helper, and the test would run on.
#define SKIP_WITHOUT_ICONV_MODULES()                        \
    if (!iconv_has_its_modules())                           \
    GTEST_SKIP() << "iconv has no conversion modules here " \
                    "(the target's are not installed)"

TEST(Charset, ShowsEachGlyphInTheLocalesCodesetOrAsAQuestionMark) {
    SKIP_WITHOUT_ICONV_MODULES();
    struct Case {
        std::string_view codeset;
        std::uint8_t byte;
        std::string_view shown;
    };
    for (const auto& [codeset, byte, shown] : std::vector<Case>{
             {"UTF-8", 0x9A, "Ü"},
             {"UTF-8", 0xCD, "═"},
             {"ISO-8859-1", 0x9A, "\xDC"},
             {"ISO-8859-1", 0x84, "\xE4"},
             {"ISO-8859-1", 0xCD, "?"},
             {"ISO-8859-1", 0x15, "\xA7"},
             {"ISO-8859-1", 0x01, "?"},
             {"ISO-8859-1", 0xFF, "\xA0"},
             {"ISO-8859-1", 0x00, " "},
             {"ISO-8859-1", 0x41, "A"},
             {"ANSI_X3.4-1968", 0x9A, "?"},
             {"ANSI_X3.4-1968", 0x7F, "?"},
             {"ANSI_X3.4-1968", 0x7E, "~"},
             {"CP1252", 0x9F, "?"},  // ƒ is 0x83 there, among the C1 controls
             {"KOI8-R", 0xCD, "\xA0"},
         }) {
        // The default arguments apply: terminal use without a locale, so no column width is
        // checked, but a form with a byte in 0x80-0x9F still becomes `?`.
        const auto charset = charset_named(codeset);
        EXPECT_EQ(charset->glyph(byte), shown) << codeset << " " << int{byte};
    }
}

TEST(Charset, NoGlyphIsEverAControlWhateverTheCodeset) {
    SKIP_WITHOUT_ICONV_MODULES();
    for (const std::string_view codeset :
         {"ISO-8859-1", "ISO-8859-15", "ANSI_X3.4-1968", "CP1252", "KOI8-R", "GB18030"}) {
        const auto charset = charset_named(codeset);
        // The counter is an int because a `std::uint8_t` would wrap from 255 to 0 and the loop
        // would not end.
        for (int byte = 0; byte < 256; ++byte) {
            const std::string_view shown = charset->glyph(static_cast<std::uint8_t>(byte));
            EXPECT_FALSE(shown.empty());
            // Every byte of a form is tested, so the second byte of a GB18030 pair counts as well
            // as the first. 0xA0, the no-break space of ISO-8859-1, lies just above the range and
            // passes.
            EXPECT_TRUE(std::ranges::none_of(shown,
                                             [](char c) {
                                                 const auto b = static_cast<std::uint8_t>(c);
                                                 return b < 0x20 || b == 0x7F ||
                                                        (b >= 0x80 && b <= 0x9F);
                                             }))
                << codeset << " " << byte;
        }
    }
}

TEST(Charset, ATranscriptKeepsTheBytesItsCodesetHasCharactersAt) {
    SKIP_WITHOUT_ICONV_MODULES();
    struct Case {
        std::string_view codeset;
        std::uint8_t byte;
        std::string_view on_a_terminal;
        std::string_view in_a_transcript;
    };
    for (const auto& [codeset, byte, on_a_terminal, in_a_transcript] : std::vector<Case>{
             {"CP1252", 0x9F, "?", "\x83"},         // ƒ
             {"CP1252", 0x07, "?", "\x95"},         // •
             {"SHIFT_JIS", 0xC4, "?", "\x84\x9F"},  // ─, two columns wide there
             {"SHIFT_JIS", 0xE0, "?", "\x83\xBF"},  // α
             {"ISO-8859-1", 0x84, "\xE4", "\xE4"},  // ä, the same in both
         }) {
        // With no locale given, the width check is off here too: `?` for the Shift_JIS line glyph
        // comes from its bytes 0x84 0x9F, both in the C1 range. The temporary charset lives until
        // the comparison is done.
        EXPECT_EQ(charset_named(codeset, locale_t{}, CharsetUse::terminal)->glyph(byte),
                  on_a_terminal)
            << codeset << " " << int{byte};
        EXPECT_EQ(charset_named(codeset, locale_t{}, CharsetUse::transcript)->glyph(byte),
                  in_a_transcript)
            << codeset << " " << int{byte};
    }
}

TEST(Charset, ReadsTypedCharactersInTheSameCodeset) {
    SKIP_WITHOUT_ICONV_MODULES();
    using enum Charset::Typed;
    struct Case {
        std::string_view codeset;
        std::string_view bytes;
        Charset::Typed typed;
        std::uint8_t byte;
    };
    for (const auto& [codeset, bytes, typed, byte] : std::vector<Case>{
             {"UTF-8", "\xC3", partial, 0},
             {"UTF-8", "\xC3\xA4", whole, 0x84},
             {"UTF-8", "\xC3\x41", invalid, 0},
             {"UTF-8", "\xE2\x82\xAC", whole, 0},  // € has no code page 437 form
             {"ISO-8859-1", "\xC4", whole, 0x8E},
             {"ISO-8859-1", "\xDC", whole, 0x9A},
             {"ISO-8859-1", "\x85", whole, 0},
             {"ANSI_X3.4-1968", "\xC4", invalid, 0},
             {"GB18030", "\x81", partial, 0},
         }) {
        const Charset::TypedCharacter character = charset_named(codeset)->typed(bytes);
        EXPECT_EQ(character.typed, typed) << codeset << " " << bytes.size();
        // The byte is compared for partial and invalid input as well, where it has to be 0. A
        // whole character can also give 0: ISO-8859-1 0x85 converts to U+0085, which has no code
        // page 437 byte.
        EXPECT_EQ(character.byte, byte) << codeset << " " << bytes.size();
    }
}

TEST(Charset, AnUnknownCodesetIsUtf8) {
    SKIP_WITHOUT_ICONV_MODULES();
    EXPECT_EQ(charset_named("NO-SUCH-CODESET")->glyph(0xCD), "═");
    // The counterpart: a codeset that iconv knows does not take the fallback, so the same glyph is
    // `?` there.
    EXPECT_EQ(charset_named("ISO-8859-1")->glyph(0xCD), "?");
}

TEST(KeyDecoder, ReadsCharactersInTheTerminalsCharacterSet) {
    SKIP_WITHOUT_ICONV_MODULES();
    const auto latin1 = charset_named("ISO-8859-1");
    KeyDecoder decoder(std::nullopt, std::nullopt, *latin1);
    std::deque<Key> keys;
    for (const char typed : std::string_view("\xE4\xDC\x41\x80\xC4\xC3")) {
        decoder.push(static_cast<std::uint8_t>(typed), keys);
    }
    // Six bytes give six keys: a character without a code page 437 form (0x80, 0xC3) still
    // arrives, as a key with byte 0.
    EXPECT_EQ(
        keys,
        (std::deque<Key>{
            {0x84, false}, {0x9A, false}, {0x41, false}, {0, false}, {0x8E, false}, {0, false}}));
}

}  // namespace
}  // namespace topic_export::platform
