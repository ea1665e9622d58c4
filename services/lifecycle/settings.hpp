#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace topic_export {

// A settings file (--settings), as systemd's EnvironmentFile= reads its plain form: one
// NAME=value a line, blanks around the name and the value dropped, a value in double or single
// quotes without them, lines that are empty or start with # or ; ignored.
struct Setting {
    std::string name;
    std::string value;
    bool operator==(const Setting&) const = default;
};
std::vector<Setting> settings_of(std::string_view text);

// A file read whole; nothing, with the host's words for why in `error`, where it cannot be.
std::optional<std::string> read_whole_file(const std::string& path, std::string& error);

}  // namespace topic_export
