#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace topic_export::platform {

using Handle = std::uint16_t;

enum class Access : std::uint8_t { read_only = 0, write_only = 1, read_write = 2 };
enum class Origin : std::uint8_t { start = 0, current = 1, end = 2 };

// What the last failed call left behind: its extended error code, or, when it went through the
// hardware-failure path, the critical-error code that path noted (and answered with ignore).
struct DosError {
    std::uint16_t extended_code = 0;
    std::optional<std::uint8_t> critical_code;
};

// The DOS file services the program relies on. Names are DOS names (drive, backslashes, code
// page 437 bytes) already cut at their first NUL. Every call that fails leaves its error for
// `last_error`.
class DosFiles {
  public:
    virtual ~DosFiles() = default;

    virtual std::uint8_t version_major() const = 0;
    virtual std::optional<Handle> open(std::string_view name, Access access) = 0;
    virtual std::optional<Handle> create(std::string_view name) = 0;
    virtual std::optional<std::uint32_t> read(Handle handle, std::span<std::uint8_t> area) = 0;
    // A write of zero bytes cuts the file at its position. Gives the count stored, which may
    // be short of the count asked (a full disk).
    virtual std::optional<std::uint32_t> write(Handle handle,
                                               std::span<const std::uint8_t> bytes) = 0;
    virtual std::optional<std::uint32_t> seek(Handle handle, std::int32_t offset,
                                              Origin origin) = 0;
    virtual bool close(Handle handle) = 0;
    virtual std::optional<bool> is_character_device(Handle handle) = 0;
    // 0 for drive A.
    virtual std::uint8_t current_drive() = 0;
    // Drive 1 for A; the path below the root, no leading or trailing backslash.
    virtual std::optional<std::string> current_directory(std::uint8_t drive) = 0;
    virtual DosError last_error() const = 0;
};

}  // namespace topic_export::platform
