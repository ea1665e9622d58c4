/*
 * Turns Win32 error codes into the DOS errors the program reports, and tells the full-disk codes
 * apart for callers that handle them separately.
 */
#include "platform/windows/host_errors.hpp"

#include <algorithm>

namespace topic_export::platform {

bool is_full_disk(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

DosError dos_error_of_win32(DWORD error) {
    if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
        // ERROR_CRC is 23: it keeps that code and gets critical code 23 - 19 = 4.
        return DosError{static_cast<std::uint16_t>(error),
                        static_cast<std::uint8_t>(error - ERROR_WRITE_PROTECT)};
    }
    // DOS refuses a create on a full disk as access denied.
    if (is_full_disk(error)) return DosError{ERROR_ACCESS_DENIED, std::nullopt};
    // Larger codes stop at 0xFFFF, because cutting off their high bits could yield another valid
    // code.
    return DosError{static_cast<std::uint16_t>(std::min<DWORD>(error, 0xFFFF)), std::nullopt};
}

}  // namespace topic_export::platform
