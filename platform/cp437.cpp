/*
 * Translates between code page 437 bytes and UTF-8 through one glyph table, indexed by byte in one
 * direction and searched in the other. Screen glyphs and names follow different rules: a glyph
 * lookup gives every byte its picture, while the name conversions pass bytes below 0x80 through
 * untouched and use the table for the upper half alone. The sequence length taken from the lead
 * byte drives the walk over UTF-8 input.
 */
#include "platform/cp437.hpp"

#include <algorithm>
#include <array>

namespace topic_export::platform {
namespace {

// The glyph of every code page 437 byte as the PC screen shows it, a row of sixteen a line
// (the row's high digit at its end). NUL shows as a blank.
// clang-format off
constexpr std::array<std::string_view, 256> glyphs{
    //    0     1     2     3     4     5     6     7     8     9     A     B     C     D     E     F
    " ",  "☺",  "☻",  "♥",  "♦",  "♣",  "♠",  "•",  "◘",  "○",  "◙",  "♂",  "♀",  "♪",  "♫",  "☼",  // 00
    "►",  "◄",  "↕",  "‼",  "¶",  "§",  "▬",  "↨",  "↑",  "↓",  "→",  "←",  "∟",  "↔",  "▲",  "▼",  // 10
    " ",  "!",  "\"", "#",  "$",  "%",  "&",  "'",  "(",  ")",  "*",  "+",  ",",  "-",  ".",  "/",  // 20
    "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  ":",  ";",  "<",  "=",  ">",  "?",  // 30
    "@",  "A",  "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "J",  "K",  "L",  "M",  "N",  "O",  // 40
    "P",  "Q",  "R",  "S",  "T",  "U",  "V",  "W",  "X",  "Y",  "Z",  "[",  "\\", "]",  "^",  "_",  // 50
    "`",  "a",  "b",  "c",  "d",  "e",  "f",  "g",  "h",  "i",  "j",  "k",  "l",  "m",  "n",  "o",  // 60
    "p",  "q",  "r",  "s",  "t",  "u",  "v",  "w",  "x",  "y",  "z",  "{",  "|",  "}",  "~",  "⌂",  // 70
    "Ç",  "ü",  "é",  "â",  "ä",  "à",  "å",  "ç",  "ê",  "ë",  "è",  "ï",  "î",  "ì",  "Ä",  "Å",  // 80
    "É",  "æ",  "Æ",  "ô",  "ö",  "ò",  "û",  "ù",  "ÿ",  "Ö",  "Ü",  "¢",  "£",  "¥",  "₧",  "ƒ",  // 90
    "á",  "í",  "ó",  "ú",  "ñ",  "Ñ",  "ª",  "º",  "¿",  "⌐",  "¬",  "½",  "¼",  "¡",  "«",  "»",  // A0
    "░",  "▒",  "▓",  "│",  "┤",  "╡",  "╢",  "╖",  "╕",  "╣",  "║",  "╗",  "╝",  "╜",  "╛",  "┐",  // B0
    "└",  "┴",  "┬",  "├",  "─",  "┼",  "╞",  "╟",  "╚",  "╔",  "╩",  "╦",  "╠",  "═",  "╬",  "╧",  // C0
    "╨",  "╤",  "╥",  "╙",  "╘",  "╒",  "╓",  "╫",  "╪",  "┘",  "┌",  "█",  "▄",  "▌",  "▐",  "▀",  // D0
    "α",  "ß",  "Γ",  "π",  "Σ",  "σ",  "µ",  "τ",  "Φ",  "Θ",  "Ω",  "δ",  "∞",  "φ",  "ε",  "∩",  // E0
    "≡",  "±",  "≥",  "≤",  "⌠",  "⌡",  "÷",  "≈",  "°",  "∙",  "·",  "√",  "ⁿ",  "²",  "■",  " ",  // F0
};
// clang-format on

}  // namespace

std::string_view cp437_glyph(std::uint8_t byte) {
    return glyphs[byte];
}

// A linear search that compares whole strings, so `utf8` must be exactly one character; an empty
// string or two characters match nothing.
std::optional<std::uint8_t> cp437_byte(std::string_view utf8) {
    // The blank of NUL is not a glyph of its own: a typed blank is 0x20.
    for (std::size_t byte = 1; byte < glyphs.size(); ++byte) {
        if (glyphs[byte] == utf8) return static_cast<std::uint8_t>(byte);
    }
    return std::nullopt;
}

// Splits the code into groups of six bits behind a lead byte that tells the length. ☺ is 0x263A:
// the top bits 0x2 give E2, the middle 0x18 gives 98 and the low 0x3A gives BA.
std::string utf8_of(std::uint32_t code) {
    std::string out;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return out;
}

// Judges by the top bits alone: 0xC3 gives 2, 0xE2 gives 3, and a continuation byte such as 0x98
// gives 0.
std::size_t utf8_sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        // The table is bypassed here, or a byte 0x0A would turn into ◙ and a 0x01 into ☺.
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.append(glyphs[byte]);
        }
    }
    return out;
}

std::string utf8_to_cp437(std::string_view utf8, char unmapped) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto lead = static_cast<std::uint8_t>(utf8[at]);
        const std::size_t length = utf8_sequence_length(lead);
        if (length == 1) {
            out.push_back(utf8[at++]);
            continue;
        }
        // A byte that cannot lead, or a sequence cut off by the end, costs one byte at a time, so
        // reading resumes at the very next byte. E2 98 at the end gives two `unmapped`.
        if (length == 0 || at + length > utf8.size()) {
            out.push_back(unmapped);
            ++at;
            continue;
        }
        const auto mapped = cp437_byte(utf8.substr(at, length));
        // ☺ does map to 0x01, but taking it would put a control byte into a name. Results below
        // 0x80 are therefore treated like characters with no mapping.
        out.push_back(mapped && *mapped >= 0x80 ? static_cast<char>(*mapped) : unmapped);
        // The whole sequence is consumed, so the three bytes of € leave a single `unmapped`.
        at += length;
    }
    return out;
}

}  // namespace topic_export::platform
