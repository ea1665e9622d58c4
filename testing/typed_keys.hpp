#pragma once

#include <string_view>
#include <vector>

#include "platform/screen.hpp"

namespace topic_export::testing {

// The keys of a typed text, each byte one key.
std::vector<platform::Key> typed(std::string_view text);

}  // namespace topic_export::testing
