/*
 * Feeds a KeyDecoder one byte at a time and checks the keys it appends to the caller's queue, the
 * control value that push returns, and what it still holds back. The table tests go through
 * decode, which builds a new decoder for each input. The others call push, expire, pending,
 * waiting and take_report directly, because they look at the state between bytes. A plain letter
 * after a sequence shows that the sequence ended where it should and took nothing that followed.
 */
#include "platform/key_decoder.hpp"

#include <gtest/gtest.h>

namespace topic_export::platform {
namespace {

struct Decoded {
    std::deque<Key> keys;
    int breaks = 0;
};

// Ending with expire stands for the delay running out after the last byte, so an input left open
// still gives its key: "\x1b" alone comes out as 27. Here 0x1C is the break byte.
Decoded decode(std::string_view bytes, bool expire_at_end = true) {
    KeyDecoder decoder(std::uint8_t{0x1C});
    Decoded decoded;
    for (char c : bytes) {
        // Finished keys go into the queue that is passed in, while the break shows only in the
        // return value, so it has to be counted here or it is lost.
        if (decoder.push(static_cast<std::uint8_t>(c), decoded.keys) ==
            KeyDecoder::Control::break_key) {
            ++decoded.breaks;
        }
    }
    if (expire_at_end) decoder.expire(decoded.keys);
    return decoded;
}

// Both have character 0, so only the flag tells the Left arrow from a key without a character.
constexpr Key none{0, false};
constexpr Key left{0, true};
Key byte(std::uint8_t value) {
    return Key{value, false};
}

// Bytes as a terminal sends them, and the keys they make.
struct DecodeCase {
    const char* what;
    // Built from a literal, so a zero byte inside one would cut the input short at that place.
    std::string bytes;
    std::deque<Key> keys;
};

// Some inputs make fewer keys than bytes and some make keys without a character. "ä" is C3 A4 and
// gives the single key 0x84, its code page 437 form. "€" has no such form and still counts as one
// key. In the broken pair C3 x, the lead byte becomes a key without a character and the x is kept.
TEST(KeyDecoder, TurnsTerminalBytesIntoPcKeys) {
    const std::vector<DecodeCase> cases{
        {"enter", "\r", {byte(13)}},
        {"backspace as DEL and BS", "\x7f\x08", {byte(8), byte(8)}},
        {"esc alone", "\x1b", {byte(27)}},
        {"left arrow", "\x1b[D\x1bOD", {left, left}},
        {"other arrows", "\x1b[A\x1b[B\x1b[C\x1bOA", {none, none, none, none}},
        {"ctrl+left is no backspace", "\x1b[1;5D", {none}},
        {"function keys", "\x1bOP\x1b[15~\x1b[24~", {none, none, none}},
        {"home end insert delete pages",
         "\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {none, none, none, none, none, none}},
        {"alt with a key", "\x1bx", {none}},
        {"utf-8 letter", "ä", {byte(0x84)}},
        {"utf-8 without a pc form", "€x", {none, byte('x')}},
        {"broken utf-8", "\xC3x", {none, byte('x')}},
        {"esc esc is two esc keys", "\x1b\x1b", {byte(27), byte(27)}},
        {"esc esc then a sequence", "\x1b\x1b[D", {byte(27), left}},
        {"stray continuation byte", "\x80", {none}},
        {"control keys are characters", "\x03\t\n", {byte(3), byte(9), byte(10)}},
        {"a sequence cut by a control byte", "\x1b[1\x03", {none, byte(3)}},
        // An SS3 whose key never comes is a key without a character, never an Esc.
        {"an expired SS3", "\x1bO", {none}},
        {"a CSI that Enter cuts", "\x1b[\r", {none, byte(13)}},
        {"keypad enter in application mode", "\x1bOM", {byte(13)}},
        {"the linux console's F1 to F5, then a key",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[Ex",
         {none, none, none, none, none, byte('x')}},
        {"rxvt's shifted keys, then a key",
         "\x1b[3$\x1b[7$\x1b[23$x",
         {none, none, none, byte('x')}},
        {"rxvt's ctrl and ctrl+shift keys",
         "\x1b[2^\x1b[5^\x1b[2@x",
         {none, none, none, byte('x')}},
        {"rxvt's shift+arrows", "\x1b[a\x1b[b\x1b[c\x1b[dx", {none, none, none, none, byte('x')}},
        {"rxvt's ctrl+arrows", "\x1bOa\x1bOb\x1bOc\x1bOdx", {none, none, none, none, byte('x')}},
        {"an expired linux console key", "\x1b[[", {none}},
    };
    for (const auto& test : cases) {
        const Decoded decoded = decode(test.bytes);
        EXPECT_EQ(decoded.keys, test.keys) << test.what;
        // Byte 0x03 appears in the table too; with 0x1C as the break byte it has to arrive as an
        // ordinary character.
        EXPECT_EQ(decoded.breaks, 0) << test.what;
    }
}

// Every final byte of a CSI that names a key gives one key without a character (the Left
// arrow for D), with parameters or without; every other final byte is a report, no key.
TEST(KeyDecoder, EveryCsiFinalThatNamesAKeyIsOneKey) {
    const std::string_view key_finals = "ABCDEFHPQRSZ^@abcd~";
    // The range 0x40 to 0x7E is that of the final bytes of a control sequence in ECMA-48.
    for (int final_byte = 0x40; final_byte <= 0x7E; ++final_byte) {
        // Without parameters, '[' and 'M' take more bytes after them, as "\x1b[[A" and "\x1b[M #!"
        // in the tables show, so the x added below would not come out as a key.
        if (final_byte == '[' || final_byte == 'M' || final_byte == 'I' || final_byte == 'O')
            continue;  // the Linux console's keys, old mouse reports and focus reports
        const bool key = key_finals.find(static_cast<char>(final_byte)) != std::string_view::npos;
        for (const std::string parameters : {"", "1;2", "15"}) {
            // With no parameter or a single one, R is still expected to be a key; two numbers make
            // it a report, like "\x1b[5;1R" in the table of dropped input.
            if (final_byte == 'R' && parameters == "1;2") continue;  // the cursor's position
            const std::string bytes = "\x1b[" + parameters + static_cast<char>(final_byte) + "x";
            std::deque<Key> keys;
            // Only the bare "\x1b[D" is the Left arrow. With parameters, as in "\x1b[1;2D", it is
            // a key without a character.
            if (key) keys.push_back(final_byte == 'D' && parameters.empty() ? left : none);
            keys.push_back(byte('x'));
            EXPECT_EQ(decode(bytes).keys, keys)
                << "final " << static_cast<char>(final_byte) << " parameters " << parameters;
        }
    }
}

// OSC, DCS, APC, PM and SOS strings are dropped whole, ended by ST or BEL, however their bytes
// are spread over reads.
TEST(KeyDecoder, EveryStringSequenceIsDroppedWholeAcrossReads) {
    for (const char introducer : {']', 'P', '_', '^', 'X'}) {
        for (const std::string_view end : {"\x1b\\", "\x07"}) {
            KeyDecoder decoder(std::nullopt);
            std::deque<Key> keys;
            // The leading a is typed; the a and b after the introducer are content of the string
            // and must not reach the queue. The input stops in mid-string, so the decoder has to
            // carry its state into the second loop.
            const std::string first = std::string("a\x1b") + introducer + "12;ab";
            for (const char c : first) decoder.push(static_cast<std::uint8_t>(c), keys);
            EXPECT_EQ(decoder.pending(), KeyDecoder::Pending::string) << introducer;
            const std::string rest = std::string("cd") + std::string(end) + "b";
            for (const char c : rest) decoder.push(static_cast<std::uint8_t>(c), keys);
            EXPECT_EQ(keys, (std::deque<Key>{byte('a'), byte('b')})) << introducer;
            // Once the terminator has come, nothing is left for a timer to finish.
            EXPECT_FALSE(decoder.waiting()) << introducer;
        }
    }
}

// Input that a terminal sends by itself must leave no key, not even one without a character. Only
// the letters around it are expected. For a paste just the two markers vanish, and the text
// between them arrives as keys.
TEST(KeyDecoder, WhatIsNoKeyIsDroppedWhole) {
    const std::vector<DecodeCase> cases{
        {"bracketed paste markers", "\x1b[200~ab\x1b[201~", {byte('a'), byte('b')}},
        {"old-style mouse click", "a\x1b[M #!b", {byte('a'), byte('b')}},
        {"sgr mouse report", "a\x1b[<0;12;5Mb\x1b[<0;12;5m", {byte('a'), byte('b')}},
        {"focus reports", "\x1b[Ia\x1b[O", {byte('a')}},
        {"colour answer ended by bel",
         "a\x1b]11;rgb:1a1a/1a1a/1a1a\x07"
         "b",
         {byte('a'), byte('b')}},
        {"colour answer ended by st", "a\x1b]11;rgb:ffff/ffff/ffff\x1b\\b", {byte('a'), byte('b')}},
        {"device control string", "\x1bP1$r0m\x1b\\a", {byte('a')}},
        {"device attributes", "\x1b[?62;22ca", {byte('a')}},
        {"cursor position report", "\x1b[5;1Ra", {byte('a')}},
        {"mode report", "\x1b[?25;1$ya", {byte('a')}},
        {"window report", "\x1b[8;25;80ta", {byte('a')}},
    };
    for (const auto& test : cases) {
        const Decoded decoded = decode(test.bytes);
        EXPECT_EQ(decoded.keys, test.keys) << test.what;
    }
}

TEST(KeyDecoder, AReportWaitsForItsEndWithoutATimerAndIsKeptForWhoAsked) {
    KeyDecoder decoder(std::nullopt);
    std::deque<Key> keys;
    for (const char c : std::string_view("\x1b[5;"))
        decoder.push(static_cast<std::uint8_t>(c), keys);
    EXPECT_FALSE(decoder.waiting());  // a slow link may take its time
    // Expiry must neither drop the unfinished report nor turn it into a key, because the "1R" that
    // follows still has to complete it to 5;1.
    decoder.expire(keys);
    for (const char c : std::string_view("1R")) decoder.push(static_cast<std::uint8_t>(c), keys);
    EXPECT_TRUE(keys.empty());
    // A report is handed over once: the first call gives its parameters and final byte, the second
    // finds nothing.
    EXPECT_EQ(decoder.take_report(), (TerminalReport{"5;1", 'R'}));
    EXPECT_EQ(decoder.take_report(), std::nullopt);
    // A string that never ends holds the input only until its timer runs out.
    decoder.push(0x1b, keys);
    decoder.push(']', keys);
    EXPECT_EQ(decoder.pending(), KeyDecoder::Pending::string);
    // Here expiry gives up the open string without making a key, so the next byte is typed input
    // again.
    decoder.expire(keys);
    decoder.push('a', keys);
    EXPECT_EQ(keys, (std::deque<Key>{byte('a')}));
}

TEST(KeyDecoder, TheQuitByteIsTheBreakKeyAndNeverAKey) {
    // The literal is in two pieces because a hex escape takes in every hex digit after it: "\x1cb"
    // would be read as one escape, not as 0x1C and then b.
    const Decoded decoded = decode(
        "a\x1c"
        "b");
    EXPECT_EQ(decoded.breaks, 1);
    EXPECT_EQ(decoded.keys, (std::deque<Key>{byte('a'), byte('b')}));
}

TEST(KeyDecoder, TheBreakAndSuspendKeysActInEveryState) {
    // Each prefix stops the decoder at another point: at rest, after a lone escape, in a CSI
    // before and after its parameters, in an SS3, and inside a UTF-8 character.
    for (const std::string before : {"", "\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\xC3"}) {
        KeyDecoder decoder(std::uint8_t{0x1C}, std::uint8_t{0x1A});
        std::deque<Key> keys;
        for (const char c : before) decoder.push(static_cast<std::uint8_t>(c), keys);
        EXPECT_EQ(decoder.push(0x1C, keys), KeyDecoder::Control::break_key) << before.size();
        // Sending the prefix again checks that the break left the decoder usable and that suspend
        // acts at the same point. The queue stays empty, so the cut prefix is dropped, whereas an
        // ordinary control byte leaves a key for it: "\x1b[1\x03" gives two keys.
        for (const char c : before) decoder.push(static_cast<std::uint8_t>(c), keys);
        EXPECT_EQ(decoder.push(0x1A, keys), KeyDecoder::Control::suspend_key) << before.size();
        EXPECT_TRUE(keys.empty()) << before.size();
    }
}

TEST(KeyDecoder, AUtf8CharacterWaitsForItsContinuationWhateverTheDelay) {
    KeyDecoder decoder(std::nullopt);
    std::deque<Key> keys;
    decoder.push(0xC3, keys);
    EXPECT_FALSE(decoder.waiting());  // no timer runs for it
    // Unlike a lone escape, a lead byte survives expiry, and the A4 that comes later still
    // completes it to 0x84.
    decoder.expire(keys);
    EXPECT_TRUE(keys.empty());
    decoder.push(0xA4, keys);
    EXPECT_EQ(keys, (std::deque<Key>{byte(0x84)}));
}

// A lone escape may be the Esc key or the start of a sequence, and only time can tell. While
// waiting is true the key is held back; expire then settles it as Esc.
TEST(KeyDecoder, AnEscapeWaitsForTheDelay) {
    KeyDecoder decoder(std::nullopt);
    std::deque<Key> keys;
    decoder.push(0x1b, keys);
    EXPECT_TRUE(decoder.waiting());
    EXPECT_TRUE(keys.empty());
    decoder.expire(keys);
    EXPECT_EQ(keys, (std::deque<Key>{byte(27)}));
    EXPECT_FALSE(decoder.waiting());
}

}  // namespace
}  // namespace topic_export::platform
