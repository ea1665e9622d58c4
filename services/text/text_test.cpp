/*
 * Pins the text rules with exact bytes: fitting into a field, taking a field's value, joining,
 * comparing, upper-casing and the two limits. Fields are read back through bytes_of, so padding
 * blanks and zero bytes take part in the comparison. The store test depends on a count shared by
 * all texts in the process and is written to hold whatever else is alive.
 */
#include "services/text/text.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace topic_export {
namespace {

// Built from pointer and width, so a zero byte in the field does not end the string early.
std::string bytes_of(FixedText field) {
    return std::string(reinterpret_cast<const char*>(field.bytes().data()), field.width());
}

TEST(FitText, PlacesTheTextLeftAndPadsOrCuts) {
    struct Case {
        std::string text;
        std::string field;
    };
    const std::vector<Case> cases{
        {std::string(45, 'x'), std::string(40, 'x')},
        {"C:\\BBS\\", "C:\\BBS\\" + std::string(33, ' ')},
        {"", std::string(40, ' ')},
        {"  lead", "  lead" + std::string(34, ' ')},
    };
    for (const auto& [text, expected] : cases) {
        FixedField<40> field;
        fit_text(field, TextValue(text));
        EXPECT_EQ(bytes_of(field), expected) << text;
    }
}

TEST(FitText, TheTopicLetterKeepsOneUpperCaseByte) {
    struct Case {
        std::string reply;
        std::string letter;
    };
    for (const auto& [reply, letter] :
         std::vector<Case>{{"f", "F"}, {"files", "F"}, {"", " "}, {"\x84", "\x8E"}, {"1", "1"}}) {
        FixedField<1> field;
        fit_text(field, TextValue(reply));
        // The reply is cut first and upper-cased afterwards: "files" becomes "f", then "F".
        // field_text takes a copy, so the field can be source and target at once.
        fit_text(field, upper_text(field_text(field)));
        EXPECT_EQ(bytes_of(field), letter) << reply;
    }
}

TEST(FieldText, GivesEveryByteOfTheFieldBlanksAndNulsIncluded) {
    std::array<std::uint8_t, 10> record{'A', 0, 'B', ' ', ' ', 0, 0, 'C', 'D', 'E'};
    const TextValue text = field_text(FixedText(record, 1, 6));
    // The length is given because the literal begins with a zero byte; without it the expected
    // view would be empty.
    EXPECT_EQ(text.bytes(), std::string_view("\0B  \0\0", 6));

    // A value taken is independent of the buffer it came from.
    record[2] = 'Z';
    EXPECT_EQ(text.bytes()[1], 'B');
}

TEST(JoinText, JoinsLeftToRightAndKeepsPaddingBlanks) {
    FixedField<40> install;
    fit_text(install, TextValue("C:\\BBS"));
    const TextValue name = join_text(field_text(install), TextValue("\\syspaths.cfg"));
    // The field's 40 bytes, padding included, plus 13 for the file name with its backslash.
    EXPECT_EQ(name.length(), 53u);
    EXPECT_EQ(name.bytes(), "C:\\BBS" + std::string(34, ' ') + "\\syspaths.cfg");
    // Joining neither adds nor removes a separator, so a backslash on both sides stays doubled.
    EXPECT_EQ(join_text(TextValue("C:\\"), TextValue("\\FILES.BBS")).bytes(), "C:\\\\FILES.BBS");
    EXPECT_TRUE(join_text(TextValue(), TextValue()).empty());
}

TEST(JoinText, FailsWith15PastTheLengthLimit) {
    const TextValue half(std::string(16375, 'a'));
    EXPECT_EQ(join_text(half, half).length(), 32750u);
    try {
        // One byte too many: 16375 + 16376 = 32751.
        join_text(half, TextValue(std::string(16376, 'b')));
        FAIL() << "a join of 32751 bytes succeeded";
    } catch (const RunError& failure) {
        EXPECT_EQ(failure.number, 15);
    }
}

TEST(TextEqual, IsByteExact) {
    struct Case {
        std::string first;
        std::string second;
        bool equal;
    };
    // A trailing blank or a lone zero byte counts as content, so a padded text differs from the
    // same text unpadded.
    for (const auto& [first, second, equal] :
         std::vector<Case>{{"F", "F", true},
                           {"F", "f", false},
                           {"F", "F ", false},
                           {"", "", true},
                           {std::string(1, '\0'), "", false}}) {
        EXPECT_EQ(text_equal(TextValue(first), TextValue(second)), equal) << first << "|" << second;
    }
}

TEST(UpperText, MapsExactlyTheCodePage437Letters) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    const TextValue upper = upper_text(TextValue(every));
    ASSERT_EQ(upper.length(), 256u);
    const std::map<int, int> changed{{0x84, 0x8E}, {0x94, 0x99}, {0x81, 0x9A}, {0x82, 0x90},
                                     {0xA4, 0xA5}, {0x86, 0x8F}, {0x87, 0x80}};
    for (int byte = 0; byte < 256; ++byte) {
        int expected = byte;
        if (byte >= 'a' && byte <= 'z') expected = byte - 0x20;
        if (const auto found = changed.find(byte); found != changed.end()) expected = found->second;
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // not match.
        EXPECT_EQ(static_cast<std::uint8_t>(upper.bytes()[static_cast<std::size_t>(byte)]),
                  expected)
            << "byte " << byte;
    }
}

TEST(TextStore, IsFullAtItsCapacityWithFailure14) {
    std::vector<std::unique_ptr<TextValue>> texts;
    try {
        // One attempt more than the capacity, so the last must fail even when no other text is
        // alive; others alive only make the failure come sooner.
        for (std::size_t made = 0; made <= TextValue::store_capacity; ++made) {
            texts.push_back(std::make_unique<TextValue>("x"));
        }
        FAIL() << "the text store never filled";
    } catch (const RunError& failure) {
        EXPECT_EQ(failure.number, 14);
    }
    const std::size_t live = TextValue::live_count();
    texts.clear();
    // Compared with the count taken while full, not with 0, so texts alive elsewhere do not
    // disturb it.
    EXPECT_LT(TextValue::live_count(), live);
}

}  // namespace
}  // namespace topic_export
