#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace topic_export::platform {

// Whether the terminal that TERM names places its cursor as the program does, by the ANSI
// sequence: not `dumb`, nor an entry of the terminfo database without cursor addressing (cup) or
// with another form of it (VT52, ADM-3A, Wyse). A terminal the database does not know, and no
// TERM at all, are taken to place it so, as terminals do.
bool terminal_places_cursor(const char* term);

// The terminfo directories searched, in order: $TERMINFO, ~/.terminfo, $TERMINFO_DIRS (an empty
// member is the system's), then the system's.
std::vector<std::string> terminfo_directories();

// Whether a compiled terminfo entry has cursor addressing in the ANSI form; nothing when it is no
// entry.
std::optional<bool> entry_has_ansi_cursor_addressing(std::string_view entry);

}  // namespace topic_export::platform
