#include "platform/posix/memory_linux.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/posix/file_reading.hpp"

namespace topic_export::platform {
namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// What the host program takes beyond what it holds when memory is checked: the growth of its
// heap, the terminal's buffers and the character-set tables. The check counts it as used, so
// that a process that passes the check can also run to its end.
constexpr std::uint64_t host_overhead = 1024 * 1024;

std::uint64_t soft_limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unlimited;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// The memory check runs before anything is allocated, so the files it reads go into buffers
// on the stack: a process at the edge of its limit is refused instead of failing to allocate.
// A field of a /proc file in kB ("VmSize:    5772 kB"), or nothing where the host has none.
std::optional<std::uint64_t> proc_kilobytes(const char* file, std::string_view field) {
    std::array<char, 4096> buffer{};
    const std::string_view text(buffer.data(), read_file_into(file, buffer));
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(field)) continue;
        line.remove_prefix(field.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        std::uint64_t kilobytes = 0;
        const auto [stop, error] =
            std::from_chars(line.data(), line.data() + line.size(), kilobytes);
        if (error != std::errc() || stop == line.data()) return std::nullopt;
        return kilobytes * 1024;
    }
    return std::nullopt;
}

std::uint64_t less_room(std::uint64_t limit, std::optional<std::uint64_t> used) {
    if (limit == unlimited) return unlimited;
    const std::uint64_t taken = used.value_or(0) + host_overhead;
    return limit > taken ? limit - taken : 0;
}

}  // namespace

std::uint64_t memory_the_process_can_get() {
    std::uint64_t room = std::min(
        less_room(soft_limit(RLIMIT_AS), proc_kilobytes("/proc/self/status", "VmSize:")),
        less_room(soft_limit(RLIMIT_DATA), proc_kilobytes("/proc/self/status", "VmData:")));
    auto available = proc_kilobytes("/proc/meminfo", "MemAvailable:");
#ifdef _SC_AVPHYS_PAGES
    if (!available) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long page_size = sysconf(_SC_PAGESIZE);
        if (pages > 0 && page_size > 0) {
            available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
        }
    }
#endif
    if (available) room = std::min(room, *available);
    return room;
}

}  // namespace topic_export::platform
