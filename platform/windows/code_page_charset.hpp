#pragma once

#include <memory>

#include "platform/charset.hpp"

namespace topic_export::platform {

// A Windows code page (the ANSI code page for output that is no console): each glyph in it,
// `?` where it has none (no best-fit look-alikes); UTF-8 for code page 65001.
std::unique_ptr<Charset> charset_of_code_page(unsigned code_page);

}  // namespace topic_export::platform
