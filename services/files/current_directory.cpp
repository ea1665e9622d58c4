#include "services/files/current_directory.hpp"

#include "services/files/failure_tables.hpp"

namespace topic_export {

TextValue current_directory(platform::DosFiles& dos) {
    // A working directory on a network share is its own name, and names built on it are too.
    if (const auto share = dos.current_share()) return TextValue(*share);
    const std::uint8_t drive = dos.current_drive();
    const auto path = dos.current_directory(static_cast<std::uint8_t>(drive + 1));
    if (!path) throw RunError{failure_number(dos.last_error(), dos.version_major())};
    std::string directory{static_cast<char>('A' + drive), ':', '\\'};
    directory += *path;
    return TextValue(directory);
}

}  // namespace topic_export
