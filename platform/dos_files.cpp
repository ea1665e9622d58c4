/*
 * Turns a seek request into an absolute position: position 10 with offset -4 from the current
 * place gives 6, while -11 gives nothing, as does anything before byte 0.
 */
#include "platform/dos_files.hpp"

namespace topic_export::platform {

std::optional<std::uint64_t> seek_target(std::uint64_t position, std::uint64_t length,
                                         std::int64_t offset, Origin origin) {
    std::int64_t base = 0;
    if (origin == Origin::current) base = static_cast<std::int64_t>(position);
    if (origin == Origin::end) base = static_cast<std::int64_t>(length);
    const std::int64_t target = base + offset;
    if (target < 0) return std::nullopt;
    return static_cast<std::uint64_t>(target);
}

}  // namespace topic_export::platform
