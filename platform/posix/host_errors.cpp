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
    {ENOENT, 2},        // file not found
    {ENOTDIR, 3},       // path not found
    {ENAMETOOLONG, 3},  //
    {ELOOP, 3},         //
    {EMFILE, 4},        // too many open files
    {ENFILE, 4},        //
    {EACCES, 5},        // access denied
    {EPERM, 5},         //
    {EISDIR, 5},        //
    {ENOSPC, 5},        // no room for a new entry: DOS refuses the create
    {EDQUOT, 5},        //
    {EBADF, 6},         // invalid handle
    {ENOMEM, 8},        // insufficient memory
    {EINVAL, 1},        // invalid function
    {ESPIPE, 1},        //
    {EBUSY, 32},        // sharing violation
    {ETXTBSY, 32},      //
    {EAGAIN, 33},       // lock violation
    {EEXIST, 80},       // file exists
}};

using dos_codes::general_failure;

// The critical-error codes of the hardware-failure path.
constexpr std::uint8_t write_protected = 0;
constexpr std::uint8_t drive_not_ready = 2;
constexpr std::uint8_t write_fault = 10;
constexpr std::uint8_t read_fault = 11;

// The extended error code DOS reports after each critical error.
constexpr std::uint16_t extended_of_critical(std::uint8_t critical) {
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
        case ENOMEDIUM:
#endif
            return hardware(drive_not_ready);
        default:
            break;
    }
    for (const auto& known : extended_errors) {
        if (known.host_error == host_error) return DosError{known.code, std::nullopt};
    }
    return DosError{general_failure, std::nullopt};
}

}  // namespace topic_export::platform
