#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace topic_export::platform {

// The character set a display shows and a keyboard types in. This one is UTF-8: the code page
// 437 glyphs as UTF-8, typed bytes read as UTF-8. A host's own character sets (a locale's
// codeset, a Windows code page) derive from it. No glyph is ever a control: bytes below 0x20,
// 0x7F and 0x80-0x9F (which 8-bit terminals take as C1 controls) never appear in one.
class Charset {
  public:
    // What typed bytes are so far: one whole character (its code page 437 byte, 0 when code
    // page 437 has none), the start of one, or none at all.
    enum class Typed : std::uint8_t { whole, partial, invalid };
    struct TypedCharacter {
        Typed typed = Typed::invalid;
        std::uint8_t byte = 0;
    };

    static const Charset& utf8();

    Charset();
    virtual ~Charset() = default;
    Charset(const Charset&) = delete;
    Charset& operator=(const Charset&) = delete;

    // The bytes that show the PC screen's glyph for a byte.
    std::string_view glyph(std::uint8_t byte) const { return glyphs_[byte]; }
    // The character typed as `bytes`, which start with a byte of 0x80 or above.
    virtual TypedCharacter typed(std::string_view bytes) const;

  protected:
    // Every glyph in another character set: `convert` gives the form of a UTF-8 glyph there,
    // or nothing where it has none; that, and a form with a control byte, shows as `?`. Bytes
    // 0x80-0x9F count as controls (`c1_controls`) where the output may reach a terminal that
    // takes them as C1 controls, or the character set itself maps them to C1 controls; in a
    // transcript in a Windows code page or Shift_JIS they are characters.
    void show_glyphs_as(const std::function<std::optional<std::string>(std::string_view)>& convert,
                        bool c1_controls = true);

  private:
    std::array<std::string, 256> glyphs_;
};

}  // namespace topic_export::platform
