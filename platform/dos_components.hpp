#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace topic_export::platform {

// The components of a DOS path: `\` and `/` both separate, separators in a row count as one.
std::vector<std::string_view> split_components(std::string_view path);

// A component as the 8.3 form reads it: blanks at the end of base name and extension dropped.
std::string trim_component(std::string_view component);

}  // namespace topic_export::platform
