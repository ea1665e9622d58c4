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
// DOS's sharing modes: compatibility mode, or no other open of the file while this one lasts.
enum class Sharing : std::uint8_t { compatibility, deny_all };

// DOS's extended error codes that the hosts give themselves (the others come from the host's
// own errors, by its table).
namespace dos_codes {
inline constexpr std::uint16_t invalid_function = 1;
inline constexpr std::uint16_t file_not_found = 2;
inline constexpr std::uint16_t path_not_found = 3;
inline constexpr std::uint16_t too_many_open_files = 4;
inline constexpr std::uint16_t access_denied = 5;
inline constexpr std::uint16_t invalid_handle = 6;
inline constexpr std::uint16_t insufficient_memory = 8;
inline constexpr std::uint16_t invalid_drive = 15;
inline constexpr std::uint16_t drive_not_ready = 21;
inline constexpr std::uint16_t general_failure = 31;
inline constexpr std::uint16_t sharing_violation = 32;
inline constexpr std::uint16_t lock_violation = 33;
inline constexpr std::uint16_t file_exists = 80;
inline constexpr std::uint16_t invalid_name = 123;
inline constexpr std::uint16_t negative_seek = 131;
}  // namespace dos_codes

// What the last failed call left behind: its extended error code, or, when it went through the
// hardware-failure path, the critical-error code that path noted (and answered with ignore).
// `interrupted`: the call was cut short by a break request, and the program ends as the break
// does.
struct DosError {
    std::uint16_t extended_code = 0;
    std::optional<std::uint8_t> critical_code;
    bool interrupted = false;
};

// Where a move leads: from the start, the position or the end (`length`); nothing before the
// start of the file.
std::optional<std::uint64_t> seek_target(std::uint64_t position, std::uint64_t length,
                                         std::int64_t offset, Origin origin);

// The DOS file services the program relies on. Names are DOS names (drive, backslashes, code
// page 437 bytes) already cut at their first NUL. Every call that fails leaves its error for
// `last_error`.
class DosFiles {
  public:
    virtual ~DosFiles() = default;

    virtual std::uint8_t version_major() const = 0;
    virtual std::optional<Handle> open(std::string_view name, Access access, Sharing sharing) = 0;
    // Creates a file that does not exist; an existing one is opened as it is, never emptied.
    virtual std::optional<Handle> create(std::string_view name, Sharing sharing) = 0;
    virtual std::optional<std::uint32_t> read(Handle handle, std::span<std::uint8_t> area) = 0;
    // A write of zero bytes cuts the file at its position. Gives the count stored, which may
    // be short of the count asked (a full disk).
    virtual std::optional<std::uint32_t> write(Handle handle,
                                               std::span<const std::uint8_t> bytes) = 0;
    // Gives the new position. Positions are the host's own 64-bit ones, so that the length of
    // a file of 4 GiB or more does not wrap.
    virtual std::optional<std::uint64_t> seek(Handle handle, std::int64_t offset,
                                              Origin origin) = 0;
    // A file held to deny all sharing is closed; one being written anew (`write_anew`) takes
    // its new bytes now.
    virtual bool close(Handle handle) = 0;
    // From here on the file open on `handle` (held to deny all sharing, at its start) is
    // written anew: where the host can, its new bytes go to a file of their own beside it that
    // takes its place at `close`, so that it stays whole as it was until then. Elsewhere it is
    // written in place (a host that cannot, a device, a file with other names, a folder that
    // takes no new file).
    virtual void write_anew(Handle /*handle*/) {}
    // The handle is closed and the new bytes of a file being written anew are dropped: the file
    // stays as it was. Any other file is simply closed.
    virtual void abandon(Handle handle) { close(handle); }
    virtual std::optional<bool> is_character_device(Handle handle) = 0;
    // The working directory when it is on a network share without a drive letter, in the form
    // \\SERVER\SHARE\PATH; nothing when it has a drive (always so on a host without shares).
    virtual std::optional<std::string> current_share() { return std::nullopt; }
    // 0 for drive A.
    virtual std::uint8_t current_drive() = 0;
    // Drive 1 for A; the path below the root, no leading or trailing backslash.
    virtual std::optional<std::string> current_directory(std::uint8_t drive) = 0;
    virtual DosError last_error() const = 0;
};

}  // namespace topic_export::platform
