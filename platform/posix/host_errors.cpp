/*
 * Turns a host errno value into the DOS error a program would have seen. Hardware failures are
 * picked out first, because they also carry a critical-error code and, for EIO, depend on what the
 * call was doing. Other values are looked up in a table that gives an extended code alone, and a
 * value found in neither becomes a general failure.
 */
#include "platform/posix/host_errors.hpp"

#include <array>
#include <cerrno>

namespace topic_export::platform {
namespace {

struct ExtendedError {
    int host_error;
    std::uint16_t code;
};

// Host failures and the DOS extended error codes they stand for.
constexpr std::array<ExtendedError, 19> extended_errors{{
    {ENOENT, dos_codes::file_not_found},
    {ENOTDIR, dos_codes::path_not_found},
    {ENAMETOOLONG, dos_codes::path_not_found},
    {ELOOP, dos_codes::path_not_found},
    {EMFILE, dos_codes::too_many_open_files},
    {ENFILE, dos_codes::too_many_open_files},
    {EACCES, dos_codes::access_denied},
    {EPERM, dos_codes::access_denied},
    {EISDIR, dos_codes::access_denied},
    {ENOSPC, dos_codes::access_denied},  // no room for a new entry: DOS refuses the create
    {EDQUOT, dos_codes::access_denied},
    {EBADF, dos_codes::invalid_handle},
    {ENOMEM, dos_codes::insufficient_memory},
    {EINVAL, dos_codes::invalid_function},
    {ESPIPE, dos_codes::invalid_function},
    {EBUSY, dos_codes::sharing_violation},
    {ETXTBSY, dos_codes::sharing_violation},
    {EAGAIN, dos_codes::lock_violation},
    {EEXIST, dos_codes::file_exists},
}};

// The critical-error codes of the hardware-failure path.
constexpr std::uint8_t write_protected = 0;
constexpr std::uint8_t drive_not_ready = 2;
constexpr std::uint8_t write_fault = 10;
constexpr std::uint8_t read_fault = 11;

// The extended error code DOS reports after each critical error.
constexpr std::uint16_t extended_of_critical(std::uint8_t critical) {
    // The two lists run in the same order, 19 apart: write protected 0 gives 19, not ready 2 gives
    // 21, write fault 10 gives 29 and read fault 11 gives 30.
    return static_cast<std::uint16_t>(critical + 19);
}

DosError hardware(std::uint8_t critical) {
    return DosError{extended_of_critical(critical), critical};
}

}  // namespace

DosError dos_error_of(int host_error, HostCall call) {
    switch (host_error) {
        case EROFS:
            return hardware(write_protected);
        case EIO:
            if (call == HostCall::read) return hardware(read_fault);
            if (call == HostCall::write) return hardware(write_fault);
            return hardware(drive_not_ready);
        case ENXIO:
        case ENODEV:
#ifdef ENOMEDIUM
        // Linux defines this value but POSIX doesn't require it, hence the guard.
        case ENOMEDIUM:
#endif
            return hardware(drive_not_ready);
        default:
            break;
    }
    for (const auto& known : extended_errors) {
        // The empty second field tells the caller that no critical error took place.
        if (known.host_error == host_error) return DosError{known.code, std::nullopt};
    }
    return DosError{dos_codes::general_failure, std::nullopt};
}

}  // namespace topic_export::platform
