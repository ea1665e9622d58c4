#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace topic_export::platform {

// Whether the terminal that TERM names can place its cursor: not `dumb`, nor an entry of the
// terminfo database without cursor addressing (cup). A terminal the database does not know,
// and no TERM at all, are taken to place it, as terminals do.
bool terminal_places_cursor(const char* term);

// The terminfo directories searched, in order: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS (an empty
// member is the system's), then the system's.
std::vector<std::string> terminfo_directories();

// Whether a compiled terminfo entry has cursor addressing; nothing when it is no entry.
std::optional<bool> entry_has_cursor_addressing(std::string_view entry);

}  // namespace topic_export::platform
