#include "platform/windows/code_page_charset.hpp"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/windows/wide_names.hpp"

namespace topic_export::platform {
namespace {

class CodePageCharset final : public Charset {
  public:
    explicit CodePageCharset(unsigned code_page) {
        show_glyphs_as([&](std::string_view utf8) -> std::optional<std::string> {
            wchar_t wide[4];
            const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                                  static_cast<int>(utf8.size()), wide, 4);
            if (units <= 0) return std::nullopt;
            char shown[8];
            BOOL defaulted = FALSE;
            const int length = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide, units,
                                                   shown, sizeof shown, nullptr, &defaulted);
            if (length <= 0 || defaulted) return std::nullopt;
            return std::string(shown, static_cast<std::size_t>(length));
        });
    }
};

}  // namespace

std::unique_ptr<Charset> charset_of_code_page(unsigned code_page) {
    if (code_page == CP_UTF8) return std::make_unique<Charset>();
    return std::make_unique<CodePageCharset>(code_page);
}

}  // namespace topic_export::platform
