#include "platform/dos_components.hpp"

namespace topic_export::platform {
namespace {

std::string rtrim_blanks(std::string_view text) {
    const auto end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view()
                                                     : text.substr(0, end + 1));
}

}  // namespace

std::vector<std::string_view> split_components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = path.find_first_of("\\/", at);
        const std::size_t stop = end == std::string_view::npos ? path.size() : end;
        if (stop > at) parts.push_back(path.substr(at, stop - at));
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    return parts;
}

std::string trim_component(std::string_view component) {
    const std::string whole = rtrim_blanks(component);
    if (whole == "." || whole == "..") return whole;
    const std::size_t dot = component.find('.');
    if (dot == std::string_view::npos) return whole;
    const std::string base = rtrim_blanks(component.substr(0, dot));
    const std::string extension = rtrim_blanks(component.substr(dot + 1));
    return extension.empty() ? base : base + "." + extension;
}

}  // namespace topic_export::platform
