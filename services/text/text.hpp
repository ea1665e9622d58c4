#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "services/run_error.hpp"

namespace topic_export {

// A text of 0 to 32750 bytes of any value. Every value is an independent copy.
class TextValue {
  public:
    static constexpr std::size_t max_length = 32750;
    // How many texts may exist at one time before the text store is full (failure 14).
    static constexpr std::size_t store_capacity = 16384;

    TextValue();
    TextValue(std::string_view bytes);  // NOLINT: text constants read naturally as literals
    TextValue(const TextValue& other);
    TextValue& operator=(const TextValue& other);
    ~TextValue();

    std::size_t length() const { return bytes_.size(); }
    std::string_view bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }

    static std::size_t live_count();

  private:
    friend TextValue join_text(const TextValue& first, const TextValue& second);
    friend TextValue upper_text(const TextValue& text);
    // Takes bytes made for it as they are.
    struct Made {};
    TextValue(Made, std::string&& bytes);

    std::string bytes_;
};

// A field of exactly N bytes: a variable of its own or a stretch of a record buffer.
class FixedText {
  public:
    FixedText(std::span<std::uint8_t> bytes) : bytes_(bytes) {}  // NOLINT
    FixedText(std::span<std::uint8_t> record, std::size_t offset, std::size_t width)
        : bytes_(record.subspan(offset, width)) {}
    std::size_t width() const { return bytes_.size(); }
    std::span<std::uint8_t> bytes() const { return bytes_; }

  private:
    std::span<std::uint8_t> bytes_;
};

// A FixedText that owns its N bytes, blank at first.
template <std::size_t N>
class FixedField {
  public:
    FixedField() { storage_.fill(' '); }
    FixedText text() { return FixedText(std::span<std::uint8_t>(storage_)); }
    operator FixedText() { return text(); }  // NOLINT

  private:
    std::array<std::uint8_t, N> storage_{};
};

TextValue field_text(FixedText field);
void fit_text(FixedText field, const TextValue& text);
TextValue join_text(const TextValue& first, const TextValue& second);
bool text_equal(const TextValue& first, const TextValue& second);
TextValue upper_text(const TextValue& text);

// The code page 437 upper-case map: a-z and seven accented letters.
std::uint8_t upper_byte(std::uint8_t byte);

}  // namespace topic_export
