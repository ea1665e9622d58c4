// Replies files as editors write them: a byte-order mark says the encoding; without one the
// host's character set, or UTF-8 where the host prefers it when valid.
#include "platform/unattended.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "platform/break_request.hpp"
#include "platform/cp437.hpp"

namespace topic_export::platform {
namespace {

// A single-byte character set standing in for a host's own (Latin-1, as Windows-1252 is for
// these letters).
class Latin1 final : public Charset {
  public:
    TypedCharacter typed(std::string_view bytes) const override {
        const auto code = static_cast<std::uint8_t>(bytes.front());
        return {Typed::whole, cp437_byte(utf8_of(code)).value_or(0)};
    }
};

std::vector<std::uint8_t> replies_of(const std::vector<std::string>& chunks,
                                     const Charset* characters, bool utf8_when_valid) {
    std::deque<std::string> left(chunks.begin(), chunks.end());
    UnattendedKeyboard keyboard(
        [&]() -> std::optional<std::string> {
            if (left.empty()) return std::string();
            std::string chunk = left.front();
            left.pop_front();
            return chunk;
        },
        characters, utf8_when_valid);
    std::vector<std::uint8_t> keys;
    while (const auto key = keyboard.wait_key().typed()) keys.push_back(key->byte);
    clear_every_request();
    return keys;
}

std::string utf16(std::u16string_view text, bool little) {
    std::string bytes;
    for (const char16_t unit : text) {
        const auto low = static_cast<char>(unit & 0xFF);
        const auto high = static_cast<char>(unit >> 8);
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// A break request (a request to end from a signal) ends the wait before a key already read is
// taken: the reply being typed goes no further.
TEST(RepliesFile, ABreakRequestComesBeforeTheKeysAlreadyRead) {
    clear_every_request();
    bool read = false;
    UnattendedKeyboard keyboard(
        [&]() -> std::optional<std::string> {
            if (read) return std::string();
            read = true;
            return std::string("AB\n");
        },
        nullptr, false);
    EXPECT_EQ(keyboard.wait_key(), Input::of(Key{'A', false}));
    request_end();
    EXPECT_EQ(keyboard.wait_key(), Input::break_request());
    clear_every_request();
    EXPECT_EQ(keyboard.wait_key(), Input::of(Key{'B', false}));
}

TEST(RepliesFile, AByteOrderMarkSaysTheEncodingAndIsNoCharacter) {
    const Latin1 latin1;
    // N:\Ré then F, each ended by CR LF; é is 0x82 in code page 437.
    const std::vector<std::uint8_t> expected{'N', ':', '\\', 'R', 0x82, 13, 'F', 13};
    const std::u16string text = u"N:\\Ré\r\nF\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        const Charset* characters;
        bool utf8_when_valid;
    };
    const std::vector<Case> cases{
        {"UTF-8 with its mark", {"\xEF\xBB\xBFN:\\R\xC3\xA9\r\nF\r\n"}, &latin1, false},
        {"UTF-8 with its mark, bytes as given",
         {"\xEF\xBB\xBFN:\\R\xC3\xA9\r\nF\r\n"},
         nullptr,
         false},
        {"the mark split over reads",
         {"\xEF", "\xBB", "\xBFN:\\R\xC3", "\xA9\r\nF\r\n"},
         &latin1,
         false},
        {"UTF-16 LE", {"\xFF\xFE" + utf16(text, true)}, &latin1, true},
        {"UTF-16 BE", {"\xFE\xFF" + utf16(text, false)}, &latin1, false},
        {"UTF-16 LE one byte a read",
         [&] {
             std::vector<std::string> bytes;
             for (const char c : "\xFF\xFE" + utf16(text, true)) bytes.emplace_back(1, c);
             return bytes;
         }(),
         &latin1, false},
        {"UTF-8 without a mark where it is preferred",
         {"N:\\R\xC3", "\xA9\r\nF\r\n"},
         &latin1,
         true},
        {"the host's own without a mark", {"N:\\R\xE9\r\nF\r\n"}, &latin1, true},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(replies_of(test.chunks, test.characters, test.utf8_when_valid), expected)
            << test.what;
    }
}

TEST(RepliesFile, WithoutAMarkTheHostsCharacterSetHolds) {
    const Latin1 latin1;
    // UTF-8 read as Latin-1 where UTF-8 is not preferred: two letters code page 437 lacks.
    EXPECT_EQ(replies_of({"R\xC3\xA9\r"}, &latin1, false),
              (std::vector<std::uint8_t>{'R', 0, 0, 13}));
    // A plain ASCII reply is the same in every encoding.
    EXPECT_EQ(replies_of({"C:\\MORQ\nF\n"}, &latin1, true),
              (std::vector<std::uint8_t>{'C', ':', '\\', 'M', 'O', 'R', 'Q', 13, 'F', 13}));
}

TEST(RepliesFile, ALastLineWithoutItsLineEndIsALine) {
    const Latin1 latin1;
    const std::vector<std::uint8_t> both{'C', ':', '\\', 'M', 'O', 'R', 'Q', 13, 'F', 13};
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::uint8_t> keys;
    };
    const std::vector<Case> cases{
        {"LF", "C:\\MORQ\nF", both},
        {"CR LF, as Notepad saves it", "C:\\MORQ\r\nF", both},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "C:\\MORQ\r\nF",
         both},
        {"UTF-16 LE with its mark", "\xFF\xFE" + utf16(u"C:\\MORQ\r\nF", true), both},
        {"UTF-16 BE with its mark", "\xFE\xFF" + utf16(u"C:\\MORQ\r\nF", false), both},
        {"a last character beyond ASCII",
         "C:\\MORQ\n\xC3\x84",
         {'C', ':', '\\', 'M', 'O', 'R', 'Q', 13, 0x8E, 13}},
        // Ended before the second reply began: no reply is made up.
        {"the first line ended", "C:\\MORQ\n", {'C', ':', '\\', 'M', 'O', 'R', 'Q', 13}},
        {"the first line ended by CR", "C:\\MORQ\r", {'C', ':', '\\', 'M', 'O', 'R', 'Q', 13}},
        // An empty line is an empty reply.
        {"an empty last line", "C:\\MORQ\n\n", {'C', ':', '\\', 'M', 'O', 'R', 'Q', 13, 13}},
        {"nothing", "", {}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(replies_of({test.input}, &latin1, true), test.keys) << test.what;
    }
}

}  // namespace
}  // namespace topic_export::platform
