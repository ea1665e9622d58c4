#include "platform/windows/host_files.hpp"

#include <limits>
#include <variant>

#include "platform/break_request.hpp"
#include "platform/windows/host_errors.hpp"
#include "platform/windows/wide_glyphs.hpp"
#include "platform/windows/wide_names.hpp"

namespace topic_export::platform {
namespace {

constexpr DWORD invalid_handle = ERROR_INVALID_HANDLE;
constexpr DWORD negative_seek = ERROR_NEGATIVE_SEEK;
constexpr DWORD invalid_drive = ERROR_INVALID_DRIVE;
// Replaces a character of a directory or share name that code page 437 cannot express.
constexpr char unmapped_character = '?';

DWORD rights_of(Access access) {
    switch (access) {
        case Access::read_only:
            return GENERIC_READ;
        case Access::write_only:
            return GENERIC_WRITE;
        case Access::read_write:
            break;
    }
    return GENERIC_READ | GENERIC_WRITE;
}

// On a handle opened without the overlapped flag, this structure makes a read or write start at
// the given offset and still finish before it returns. Position 0x100000002 splits into Offset 2
// and OffsetHigh 1.
OVERLAPPED at_offset(std::uint64_t position) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(position >> 32);
    return where;
}

// The process's working directory as Windows keeps it: "C:\MORQ\BBS" or "\\SERVER\BBS".
std::optional<std::wstring> working_directory() {
    wchar_t directory[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, directory);
    // Zero means failure. When the buffer is too small the call returns the size it needs, so a
    // length of 1040 or more means that the buffer holds no usable path.
    if (length == 0 || length >= MAX_PATH * 4) return std::nullopt;
    return std::wstring(directory, length);
}

// A full path: a name that is relative, or on a drive's current directory, made whole.
std::optional<std::wstring> full_path_of(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4];
    // An empty path stands for the current directory, which Windows has to be given as a dot.
    const DWORD length =
        GetFullPathNameW(path.empty() ? L"." : path.c_str(), MAX_PATH * 4, full, nullptr);
    if (length == 0 || length >= MAX_PATH * 4) return std::nullopt;
    return std::wstring(full, length);
}

// The current directory of a drive (1 for A) as Windows keeps it: "C:\MORQ\BBS".
std::optional<std::wstring> directory_of_drive(std::uint8_t drive) {
    // Without a backslash, "C:" means the current directory of that drive, where "C:\" would mean
    // its root. Drive 3 gives L'A' + 2, which is C. The caller must have checked that drive is 1
    // to 26.
    return full_path_of({static_cast<wchar_t>(L'A' + drive - 1), L':'});
}

bool is_directory(const std::wstring& path) {
    // A missing path and an ordinary file both give false, so the caller cannot tell them apart.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Where a DOS name leads on Windows, or the Win32 error that says it leads nowhere. DOS's
// devices are Windows' own once the directories before them are found (there is no printer or
// serial port to give them); a name that Windows alone keeps for a device is a file, as on DOS.
std::variant<std::wstring, DWORD> host_path_of(std::string_view dos_name) {
    const DosName name = parse_dos_name(dos_name);
    if (name.error != 0) return DWORD{name.error};
    const std::wstring directory = windows_directory_of(name);
    if (name.device != DosDevice::none) {
        // With more than one component there are directories before the device, and they must
        // exist: MISSING\NUL is refused, while a bare NUL needs no check.
        if (name.components.size() > 1 && !is_directory(directory))
            return DWORD{ERROR_PATH_NOT_FOUND};
        switch (name.device) {
            case DosDevice::null_device:
                return std::wstring(L"NUL");
            case DosDevice::console:
                // Without a console (an unattended run) CON is there all the same, and
                // nothing is read from it.
                return std::wstring(GetConsoleCP() != 0 ? L"CON" : L"NUL");
            default:
                return DWORD{ERROR_NOT_READY};
        }
    }
    if (!reserved_on_windows(name.components.back())) return windows_path_of(name);
    const auto full = full_path_of(directory);
    if (!full) return DWORD{ERROR_PATH_NOT_FOUND};
    // C:\BBS becomes \\?\C:\BBS, and \\SERVER\BBS becomes \\?\UNC\SERVER\BBS after losing its two
    // leading backslashes.
    std::wstring path =
        full->starts_with(L"\\\\") ? L"\\\\?\\UNC\\" + full->substr(2) : L"\\\\?\\" + *full;
    if (!path.ends_with(L'\\')) path.push_back(L'\\');
    return path + wide_of_cp437(name.components.back());
}

}  // namespace

WindowsDosFiles::WindowsDosFiles() = default;

WindowsDosFiles::~WindowsDosFiles() {
    // A listing still being written anew keeps its old bytes.
    while (!replacements_.empty()) abandon(replacements_.begin()->first);
    handles_.close_every([](HANDLE handle) { CloseHandle(handle); });
}

// The result is always false, so that a bool method can store the error and return in one step.
bool WindowsDosFiles::fail(DWORD error) {
    last_error_ = dos_error_of_win32(error);
    return false;
}

WindowsDosFiles::OpenHandle* WindowsDosFiles::find(Handle handle) {
    OpenHandle* open = handles_.find(handle);
    if (open == nullptr) fail(invalid_handle);
    return open;
}

std::optional<Handle> WindowsDosFiles::open_host(std::string_view name, Access access,
                                                 Sharing sharing, DWORD disposition) {
    const auto where = host_path_of(name);
    if (const DWORD* refused = std::get_if<DWORD>(&where)) {
        fail(*refused);
        return std::nullopt;
    }
    const std::wstring& path = std::get<std::wstring>(where);
    // Compatibility mode shares with every other open; deny-all shares with none.
    const DWORD share =
        sharing == Sharing::deny_all ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE handle = CreateFileW(path.c_str(), rights_of(access), share, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail(GetLastError());
        return std::nullopt;
    }
    const bool device = GetFileType(handle) == FILE_TYPE_CHAR;
    const auto kept = handles_.keep(handle, device, access);
    if (!kept) {
        CloseHandle(handle);
        fail(ERROR_TOO_MANY_OPEN_FILES);
    }
    if (kept && sharing == Sharing::deny_all) held_[*kept] = Held{path, disposition == CREATE_NEW};
    return kept;
}

std::optional<Handle> WindowsDosFiles::open(std::string_view name, Access access, Sharing sharing) {
    return open_host(name, access, sharing, OPEN_EXISTING);
}

std::optional<Handle> WindowsDosFiles::create(std::string_view name, Sharing sharing) {
    // A new file only: an existing one is opened as it is, never emptied.
    if (const auto made = open_host(name, Access::read_write, sharing, CREATE_NEW)) return made;
    // Only an existing file leads to the second open. A missing directory, for one, is reported
    // from the first try, and otherwise the second open's error is the one that stays.
    if (last_error_.extended_code != ERROR_FILE_EXISTS) return std::nullopt;
    return open_host(name, Access::read_write, sharing, OPEN_EXISTING);
}

std::optional<std::uint32_t> WindowsDosFiles::read(Handle handle, std::span<std::uint8_t> area) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    if (open->access == Access::write_only) {
        fail(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    // File work has no check point: a break is taken where the console checks. Only a device,
    // whose read can wait for ever, gives way to it.
    if (open->device && break_requested()) {
        last_error_ = DosError{0, std::nullopt, true};
        return std::nullopt;
    }
    DWORD got = 0;
    OVERLAPPED where = at_offset(open->position);
    const BOOL done = ReadFile(open->native, area.data(), static_cast<DWORD>(area.size()), &got,
                               open->device ? nullptr : &where);
    if (!done && GetLastError() != ERROR_HANDLE_EOF && GetLastError() != ERROR_BROKEN_PIPE) {
        fail(GetLastError());
        return std::nullopt;
    }
    if (!open->device) open->position += got;
    return got;
}

std::optional<std::uint32_t> WindowsDosFiles::write(Handle handle,
                                                    std::span<const std::uint8_t> bytes) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    if (open->access == Access::read_only) {
        fail(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    if (bytes.empty()) {
        if (open->device) return 0;
        // A write of nothing cuts the file at the position.
        LARGE_INTEGER position{};
        position.QuadPart = static_cast<LONGLONG>(open->position);
        if (!SetFilePointerEx(open->native, position, nullptr, FILE_BEGIN) ||
            !SetEndOfFile(open->native)) {
            fail(GetLastError());
            return std::nullopt;
        }
        return 0;
    }
    DWORD put = 0;
    OVERLAPPED where = at_offset(open->position);
    if (!WriteFile(open->native, bytes.data(), static_cast<DWORD>(bytes.size()), &put,
                   open->device ? nullptr : &where)) {
        const DWORD error = GetLastError();
        // DOS reports a full disk as a short write.
        if (!is_full_disk(error)) {
            fail(error);
            return std::nullopt;
        }
    }
    if (!open->device) open->position += put;
    return put;
}

std::optional<std::uint64_t> WindowsDosFiles::seek(Handle handle, std::int64_t offset,
                                                   Origin origin) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    LARGE_INTEGER length{};
    if (origin == Origin::end && !open->device && !GetFileSizeEx(open->native, &length)) {
        fail(GetLastError());
        return std::nullopt;
    }
    const auto moved = OpenHandles<HANDLE>::move(*open, static_cast<std::uint64_t>(length.QuadPart),
                                                 offset, origin);
    if (!moved) fail(negative_seek);
    return moved;
}

bool WindowsDosFiles::close(Handle handle) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return false;
    const HANDLE native = handles_.release(*open);
    held_.erase(handle);
    const auto replacing = replacements_.find(handle);
    if (replacing == replacements_.end()) {
        return CloseHandle(native) ? true : fail(GetLastError());
    }
    const Replacement replacement = replacing->second;
    replacements_.erase(replacing);
    // The new bytes are complete: they take the listing's place, which its own handle must
    // leave first.
    const BOOL written = CloseHandle(native);
    CloseHandle(replacement.listing);
    const BOOL placed =
        written && (replacement.created
                        ? MoveFileExW(replacement.temporary.c_str(), replacement.target.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                        : ReplaceFileW(replacement.target.c_str(), replacement.temporary.c_str(),
                                       nullptr, 0, nullptr, nullptr));
    if (placed) {
        if (!replacement.created)
            SetFileAttributesW(replacement.target.c_str(), replacement.attributes);
        return true;
    }
    const DWORD error = GetLastError();
    DeleteFileW(replacement.temporary.c_str());
    return fail(error);
}

void WindowsDosFiles::write_anew(Handle handle) {
    OpenHandle* open = find(handle);
    const auto held = held_.find(handle);
    if (open == nullptr || open->device || held == held_.end()) return;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(open->native) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(open->native, &info) || info.nNumberOfLinks != 1 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return;  // a device, a file with other names, a link: written in place
    }
    const std::wstring& target = held->second.path;
    const std::size_t base = target.rfind(L'\\') + 1;
    const std::wstring temporary =
        target.substr(0, base) + L"." + target.substr(base) + L".topic-export-new";
    // One a run that never ended left goes; one another run writes now cannot be removed, and
    // this run writes in place.
    if (!DeleteFileW(temporary.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return;
    const HANDLE bytes = CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (bytes == INVALID_HANDLE_VALUE) return;  // a folder that takes no new file
    replacements_[handle] =
        Replacement{open->native, target, temporary, held->second.created, info.dwFileAttributes};
    open->native = bytes;
}

void WindowsDosFiles::drop(const Replacement& replacement, HANDLE bytes) {
    CloseHandle(bytes);
    DeleteFileW(replacement.temporary.c_str());
    LARGE_INTEGER size{};
    const bool empty = GetFileSizeEx(replacement.listing, &size) && size.QuadPart == 0;
    CloseHandle(replacement.listing);
    if (replacement.created && empty) DeleteFileW(replacement.target.c_str());
}

void WindowsDosFiles::abandon(Handle handle) {
    const auto replacing = replacements_.find(handle);
    if (replacing == replacements_.end()) {
        close(handle);
        return;
    }
    OpenHandle* open = handles_.find(handle);
    const HANDLE bytes = open != nullptr ? handles_.release(*open) : INVALID_HANDLE_VALUE;
    held_.erase(handle);
    const Replacement replacement = replacing->second;
    replacements_.erase(replacing);
    drop(replacement, bytes);
}

std::optional<bool> WindowsDosFiles::is_character_device(Handle handle) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    return open->device;
}

std::optional<std::string> WindowsDosFiles::current_share() {
    auto share = working_directory();
    // A directory on a drive letter gives an empty result without storing an error.
    if (!share || !share->starts_with(L"\\\\")) return std::nullopt;
    // The first seven characters are \\?\UNC, so what remains is \SERVER\BBS, and one more
    // backslash makes it \\SERVER\BBS.
    if (share->starts_with(L"\\\\?\\UNC\\")) share = L"\\" + share->substr(7);
    while (share->size() > 2 && share->back() == L'\\') share->pop_back();
    return cp437_of_wide(*share, unmapped_character);
}

std::uint8_t WindowsDosFiles::current_drive() {
    const auto directory = working_directory();
    if (directory && directory->size() >= 2 && (*directory)[1] == L':') {
        const wchar_t given = (*directory)[0];
        // Characters beyond ASCII are ruled out before the narrowing, which would otherwise turn
        // U+0141 into A.
        const char letter = given < 0x80 ? fold_name_case(static_cast<char>(given)) : '\0';
        // The result counts from 0, so D gives 3, whereas current_directory takes 1 for A.
        if (letter >= 'A' && letter <= 'Z') return static_cast<std::uint8_t>(letter - 'A');
    }
    return 2;  // a network share has no drive letter: current_share names it
}

std::optional<std::string> WindowsDosFiles::current_directory(std::uint8_t drive) {
    if (lost_directory_error_ != 0) {
        fail(lost_directory_error_);
        return std::nullopt;
    }
    if (drive == 0 || drive > 26) {
        fail(invalid_drive);
        return std::nullopt;
    }
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive - 1), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
        fail(invalid_drive);
        return std::nullopt;
    }
    const auto full = directory_of_drive(drive);
    if (!full || full->size() < 3 || (*full)[1] != L':') {
        fail(invalid_drive);
        return std::nullopt;
    }
    std::wstring below = full->substr(3);  // after "C:\"
    while (!below.empty() && below.back() == L'\\') below.pop_back();
    return cp437_of_wide(below, unmapped_character);
}

}  // namespace topic_export::platform
