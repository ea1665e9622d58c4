#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace topic_export::platform {

// The character set the terminal shows and types in, as the locale names it. A UTF-8 locale
// gets the code page 437 glyphs as UTF-8; any other gets each glyph in its own codeset, or `?`
// where the codeset has none. No glyph is ever a control: bytes below 0x20 and 0x80-0x9F (which
// 8-bit terminals take as C1 controls) never appear in one.
class Charset {
  public:
    // What typed bytes are so far: one whole character (its code page 437 byte, 0 when code
    // page 437 has none), the start of one, or none at all.
    enum class Typed : std::uint8_t { whole, partial, invalid };
    struct TypedCharacter {
        Typed typed = Typed::invalid;
        std::uint8_t byte = 0;
    };

    // The codeset of the environment's locale (LC_ALL, LC_CTYPE, LANG); the global locale is
    // left alone.
    static std::unique_ptr<Charset> of_locale();
    // A codeset as iconv names it; UTF-8 when iconv does not know it.
    static std::unique_ptr<Charset> named(std::string_view codeset);
    static const Charset& utf8();

    ~Charset();
    Charset(const Charset&) = delete;
    Charset& operator=(const Charset&) = delete;

    bool is_utf8() const { return from_terminal_ == nullptr; }
    // The bytes that show the PC screen's glyph for a byte.
    std::string_view glyph(std::uint8_t byte) const { return glyphs_[byte]; }
    // The character typed as `bytes`, which start with a byte of 0x80 or above.
    TypedCharacter typed(std::string_view bytes) const;

  private:
    Charset() = default;

    std::array<std::string, 256> glyphs_;
    void* from_terminal_ = nullptr;  // an iconv descriptor to UTF-8; none for UTF-8 itself
};

}  // namespace topic_export::platform
