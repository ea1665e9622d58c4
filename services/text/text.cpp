/*
 * Implements counted, length-limited byte texts and their exchange with fixed-width fields.
 * Constructors pass through enter_store and the destructor takes the count back, so live_texts
 * follows the objects in existence. Limits and lack of memory surface as RunError numbers, which
 * the lifecycle can report. Functions that build their bytes themselves hand them over through the
 * Made constructor, which avoids a second copy but checks no length.
 */
#include "services/text/text.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

namespace topic_export {
namespace {

using namespace failure_numbers;

// A plain counter without a lock, so texts must not be made or destroyed on several threads at
// once.
std::size_t live_texts = 0;

// Code page 437 letters that have an upper-case form besides a-z.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 7> accented_upper{{
    {0x84, 0x8E},  // a with diaeresis
    {0x94, 0x99},  // o with diaeresis
    {0x81, 0x9A},  // u with diaeresis
    {0x82, 0x90},  // e with acute
    {0xA4, 0xA5},  // n with tilde
    {0x86, 0x8F},  // a with ring
    {0x87, 0x80},  // c with cedilla
}};

constexpr std::array<std::uint8_t, 256> make_upper_map() {
    std::array<std::uint8_t, 256> map{};
    // Each byte first maps to itself, so those without an upper-case form pass unchanged; then 'a'
    // (0x61) becomes 0x41, and 0x84 becomes 0x8E.
    for (std::size_t byte = 0; byte < map.size(); ++byte)
        map[byte] = static_cast<std::uint8_t>(byte);
    for (std::size_t byte = 'a'; byte <= 'z'; ++byte)
        map[byte] = static_cast<std::uint8_t>(byte - 0x20);
    for (auto [lower, upper] : accented_upper) map[lower] = upper;
    return map;
}

constexpr std::array<std::uint8_t, 256> upper_map = make_upper_map();

void enter_store() {
    // Checked before counting: with 16384 texts alive the next one fails and the count stays at
    // 16384.
    if (live_texts >= TextValue::store_capacity) throw RunError{store_full};
    ++live_texts;
}

// Every new text needs memory; without it the program ends with failure 7.
template <class Make>
std::string new_bytes(Make make) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        throw RunError{no_memory};
    }
}

std::string copy_of(std::string_view bytes) {
    if (bytes.size() > TextValue::max_length) throw RunError{text_too_long};
    return new_bytes([&] { return std::string(bytes); });
}

}  // namespace

TextValue::TextValue() {
    enter_store();
}

TextValue::TextValue(std::string_view bytes) : TextValue(Made{}, copy_of(bytes)) {}

// The store is entered last, so a text that could not be made leaves no count behind.
TextValue::TextValue(Made, std::string&& bytes) : bytes_(std::move(bytes)) {
    // If this throws, the destructor does not run for the unfinished object, so nothing is
    // subtracted that was not added.
    enter_store();
}

// Copies are counted like any other text. No move constructor is declared, so moving from a text
// copies it too.
TextValue::TextValue(const TextValue& other) : TextValue(other.bytes()) {}

TextValue& TextValue::operator=(const TextValue& other) {
    // The copy is complete before the old bytes are replaced, so a failure leaves this text as it
    // was. The number of texts does not change, and the source already keeps the length limit.
    if (this != &other) bytes_ = new_bytes([&] { return other.bytes_; });
    return *this;
}

TextValue::~TextValue() {
    --live_texts;
}

std::size_t TextValue::live_count() {
    return live_texts;
}

TextValue field_text(FixedText field) {
    const auto bytes = field.bytes();
    // The whole width is taken, trailing blanks included; a field wider than 32750 bytes raises
    // failure 15.
    return TextValue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void fit_text(FixedText field, const TextValue& text) {
    const auto target = field.bytes();
    const auto source = text.bytes();
    // In a field of 3, "F" becomes "F" and two blanks, while "ABCD" is cut to "ABC" without an
    // error.
    const std::size_t copied = std::min(target.size(), source.size());
    std::copy_n(source.begin(), copied, target.begin());
    std::fill(target.begin() + static_cast<std::ptrdiff_t>(copied), target.end(), ' ');
}

TextValue join_text(const TextValue& first, const TextValue& second) {
    // Checked here because the Made constructor does not: 20000 + 20000 bytes is over 32750 and
    // raises failure 15 before any memory is taken.
    if (first.length() + second.length() > TextValue::max_length) throw RunError{text_too_long};
    return TextValue(TextValue::Made{}, new_bytes([&] {
                         std::string joined;
                         joined.reserve(first.length() + second.length());
                         return joined.append(first.bytes()).append(second.bytes());
                     }));
}

bool text_equal(const TextValue& first, const TextValue& second) {
    // Lengths count as well, so "A" and "A " differ; text read from a field keeps its padding.
    return first.bytes() == second.bytes();
}

std::uint8_t upper_byte(std::uint8_t byte) {
    return upper_map[byte];
}

TextValue upper_text(const TextValue& text) {
    std::string upper = new_bytes([&] { return std::string(text.bytes()); });
    // The cast to std::uint8_t matters where char is signed: 0x84 would otherwise be negative.
    for (char& c : upper) c = static_cast<char>(upper_byte(static_cast<std::uint8_t>(c)));
    return TextValue(TextValue::Made{}, std::move(upper));
}

}  // namespace topic_export
