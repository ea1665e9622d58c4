/*
 * Converts one character at a time between code page 437 glyphs and a Windows code page, by way of
 * UTF-16, since the Win32 conversion calls have UTF-16 on one side. The constructor gives the base
 * class the converter for output, and `typed` goes the other way for reply bytes.
 */
#include "platform/windows/code_page_charset.hpp"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/cp437.hpp"

namespace topic_export::platform {
namespace {

class CodePageCharset final : public Charset {
  public:
    explicit CodePageCharset(unsigned code_page) : code_page_(code_page) {
        show_glyphs_as(
            [&](std::string_view utf8) -> std::optional<std::string> {
                // Room for one glyph: a result too long for either buffer makes its call return 0,
                // which counts as no form.
                wchar_t wide[4];
                const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                      static_cast<int>(utf8.size()), wide, 4);
                if (units <= 0) return std::nullopt;
                char shown[8];
                BOOL defaulted = FALSE;
                const int length = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide, units,
                                                       shown, sizeof shown, nullptr, &defaulted);
                // The call succeeds even when it wrote the code page's default character;
                // `defaulted` tells that from a real glyph, as for ═ in 1252.
                if (length <= 0 || defaulted) return std::nullopt;
                return std::string(shown, static_cast<std::size_t>(length));
            },
            false);
    }

    // A reply's character in the code page: one byte, or a lead byte and one more in the
    // double-byte code pages.
    TypedCharacter typed(std::string_view bytes) const override {
        const auto lead = static_cast<BYTE>(bytes.front());
        // `bytes` must not be empty. A lone 0x82 in code page 932 is partial; with its second byte
        // the pair is converted together.
        if (bytes.size() == 1 && IsDBCSLeadByteEx(code_page_, lead)) return {Typed::partial, 0};
        wchar_t wide[2];
        const int units = MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, bytes.data(),
                                              static_cast<int>(bytes.size()), wide, 2);
        if (units <= 0) return {};
        char utf8[8];
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, wide, units, utf8, sizeof utf8, nullptr, nullptr);
        if (length <= 0) return {};
        // A valid character that code page 437 lacks is still whole, with byte 0.
        return {Typed::whole,
                cp437_byte(std::string_view(utf8, static_cast<std::size_t>(length))).value_or(0)};
    }

  private:
    unsigned code_page_;
};

}  // namespace

std::unique_ptr<Charset> charset_of_code_page(unsigned code_page) {
    // The class cannot serve UTF-8: WideCharToMultiByte fails for CP_UTF8 when asked whether it
    // used a default character.
    if (code_page == CP_UTF8) return std::make_unique<Charset>();
    return std::make_unique<CodePageCharset>(code_page);
}

}  // namespace topic_export::platform
