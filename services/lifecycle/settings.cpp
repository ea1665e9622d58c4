/*
 * Reads a settings file in two separate steps: one loads the bytes or says why it cannot, the
 * other cuts the text into name and value pairs without touching the host. Lines that are no
 * setting are skipped without an error.
 */
#include "services/lifecycle/settings.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace topic_export {

std::vector<Setting> settings_of(std::string_view text) {
    std::vector<Setting> settings;
    while (!text.empty()) {
        // Without a final newline, find gives npos and the line runs to the end of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        // The first equals sign splits the line, so a value may contain more of them: A=b=c gives
        // "b=c".
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || line.front() == ';' ||
            equals == std::string_view::npos) {
            continue;
        }
        std::string_view name = line.substr(0, equals);
        // For an all-blank name, npos + 1 wraps to 0 and the whole name is removed.
        name.remove_suffix(name.size() - std::min(name.find_last_not_of(" \t") + 1, name.size()));
        std::string_view value = line.substr(equals + 1);
        value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
        value.remove_suffix(value.size() -
                            std::min(value.find_last_not_of(" \t") + 1, value.size()));
        // Blanks were trimmed before this, so those inside quotes survive. The size check keeps a
        // lone quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        settings.push_back(Setting{std::string(name), std::string(value)});
    }
    return settings;
}

std::optional<std::string> read_whole_file(const std::string& path, std::string& error) {
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"),
                                                                  &std::fclose);
    if (!file) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
        text.append(chunk, got);
    }
    // fread gives 0 at the end and on an error alike. A folder that opens but cannot be read is
    // caught here.
    if (std::ferror(file.get()) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    return text;
}

}  // namespace topic_export
