/*
 * Carries out DOS file calls with POSIX ones, through a table whose index is the DOS handle. An
 * open resolves the name against the present drive and directory, opens the host file and stores
 * the descriptor in a free slot; later calls look that slot up first. A regular file's position is
 * kept in its slot rather than in the kernel, so reads, writes and seeks meet there. Failures are
 * noted in last_error_, which a successful call leaves as it was.
 */
#include "platform/host_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace topic_export::platform {
namespace {

// Handles 0 to 4 are never given out: the table starts with five unused slots and keep searches
// from index 5, so the first file opened gets 5.
constexpr Handle first_handle = 5;
constexpr std::uint16_t invalid_drive = 15;

bool full_disk(int host_error) {
    return host_error == ENOSPC || host_error == EDQUOT || host_error == EFBIG;
}

const char* device_path(DosDevice device) {
    switch (device) {
        case DosDevice::null_device:
            return "/dev/null";
        case DosDevice::console:
            return "/dev/tty";
        default:
            return nullptr;  // no printer and no serial port on the host
    }
}

}  // namespace

HostDosFiles::HostDosFiles(DriveMap drives) : drives_(std::move(drives)), handles_(first_handle) {}

HostDosFiles::~HostDosFiles() {
    for (auto& handle : handles_) {
        if (handle.fd >= 0) ::close(handle.fd);
    }
}

bool HostDosFiles::fail(int host_error, HostCall call) {
    last_error_ = dos_error_of(host_error, call);
    return false;
}

// Asks the optional hook for an error to stand in for the real call; true means that error is
// already in last_error_ and the caller must give up.
bool HostDosFiles::injected(HostCall call) {
    if (!injection_) return false;
    if (const auto host_error = injection_(call)) return !fail(*host_error, call);
    return false;
}

// A null result has already set the error, so callers just return. The pointer leads into the
// vector and holds only until keep adds a slot.
HostDosFiles::OpenHandle* HostDosFiles::find(Handle handle) {
    if (handle < handles_.size() && handles_[handle].fd >= 0) return &handles_[handle];
    fail(EBADF, HostCall::other);
    return nullptr;
}

// Takes over the descriptor: it is either stored in the lowest free slot from 5 up, or closed here
// when all 65536 slots are in use.
std::optional<Handle> HostDosFiles::keep(int fd) {
    struct stat info {};
    fstat(fd, &info);
    OpenHandle opened{fd, 0, S_ISCHR(info.st_mode)};
    for (std::size_t index = first_handle; index < handles_.size(); ++index) {
        if (handles_[index].fd < 0) {
            handles_[index] = opened;
            return static_cast<Handle>(index);
        }
    }
    if (handles_.size() > 0xFFFF) {
        ::close(fd);
        fail(EMFILE, HostCall::open);
        return std::nullopt;
    }
    handles_.push_back(opened);
    return static_cast<Handle>(handles_.size() - 1);
}

std::optional<DosLocation> HostDosFiles::here() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        fail(errno, HostCall::other);
        return std::nullopt;
    }
    return locate(drives_, buffer);
}

std::optional<Handle> HostDosFiles::open_host(std::string_view name, int flags, bool create) {
    if (injected(HostCall::open)) return std::nullopt;
    const auto current = here();
    if (!current) return std::nullopt;
    if (name.empty()) {
        last_error_ = DosError{3, std::nullopt};  // an empty name leads nowhere
        return std::nullopt;
    }
    const HostName host = resolve_dos_name(name, drives_, *current);
    if (host.error != 0) {
        last_error_ = DosError{host.error, std::nullopt};
        return std::nullopt;
    }
    std::string path = host.path;
    if (host.device != DosDevice::none) {
        const char* device = device_path(host.device);
        if (device == nullptr) {
            fail(ENXIO, HostCall::open);
            return std::nullopt;
        }
        path = device;
        flags &= ~(O_CREAT | O_TRUNC);
    } else if (!host.exists && !create) {
        fail(ENOENT, HostCall::open);
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        fail(errno, HostCall::open);
        return std::nullopt;
    }
    // The host lets a directory be opened for reading, so the kind is checked after the open, and
    // a directory's descriptor is closed again before the failure is noted.
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        fail(EISDIR, HostCall::open);
        return std::nullopt;
    }
    return keep(fd);
}

std::optional<Handle> HostDosFiles::open(std::string_view name, Access access) {
    int flags = O_RDONLY;
    if (access == Access::write_only) flags = O_WRONLY;
    if (access == Access::read_write) flags = O_RDWR;
    return open_host(name, flags, false);
}

std::optional<Handle> HostDosFiles::create(std::string_view name) {
    return open_host(name, O_RDWR | O_CREAT | O_TRUNC, true);
}

std::optional<std::uint32_t> HostDosFiles::read(Handle handle, std::span<std::uint8_t> area) {
    OpenHandle* open = find(handle);
    if (open == nullptr || injected(HostCall::read)) return std::nullopt;
    std::size_t done = 0;
    while (done < area.size()) {
        // A device gives what one successful read brings, since another could block; a file is
        // read on until the area is full or pread returns 0.
        const ssize_t got = open->device ? ::read(open->fd, area.data() + done, area.size() - done)
                                         : ::pread(open->fd, area.data() + done, area.size() - done,
                                                   static_cast<off_t>(open->position + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            fail(errno, HostCall::read);
            return std::nullopt;
        }
        if (got == 0 || open->device) {
            done += static_cast<std::size_t>(got);
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    // Moved only after success: an error halfway leaves the position where the read began.
    if (!open->device) open->position += done;
    return static_cast<std::uint32_t>(done);
}

std::optional<std::uint32_t> HostDosFiles::write(Handle handle,
                                                 std::span<const std::uint8_t> bytes) {
    OpenHandle* open = find(handle);
    if (open == nullptr || injected(HostCall::write)) return std::nullopt;
    // Sets the file's length to its position: at 100, a 300-byte file shrinks to 100 and a 40-byte
    // one grows with zeros. A device ignores it.
    if (bytes.empty()) {
        if (!open->device && ftruncate(open->fd, static_cast<off_t>(open->position)) != 0) {
            fail(errno, HostCall::write);
            return std::nullopt;
        }
        return 0;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = open->device
                                ? ::write(open->fd, bytes.data() + done, bytes.size() - done)
                                : ::pwrite(open->fd, bytes.data() + done, bytes.size() - done,
                                           static_cast<off_t>(open->position + done));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && full_disk(errno)) break;  // DOS reports a full disk as a short write
        if (put < 0) {
            // Bytes already stored count even when the call fails: with 512 written from position
            // 0 before the error, the next write starts at 512.
            if (!open->device) open->position += done;
            fail(errno, HostCall::write);
            return std::nullopt;
        }
        if (put == 0) break;
        done += static_cast<std::size_t>(put);
    }
    if (!open->device) open->position += done;
    return static_cast<std::uint32_t>(done);
}

// An offset of -1 from the start means 4294967295, while from the current position or the end it
// steps back one byte.
std::optional<std::uint32_t> HostDosFiles::seek(Handle handle, std::int32_t offset, Origin origin) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    if (open->device) return 0;
    std::int64_t base = 0;
    if (origin == Origin::current) base = static_cast<std::int64_t>(open->position);
    if (origin == Origin::end) {
        struct stat info {};
        if (fstat(open->fd, &info) != 0) {
            fail(errno, HostCall::other);
            return std::nullopt;
        }
        base = info.st_size;
    }
    // From the start the offset is the unsigned 32-bit position DOS takes.
    const std::int64_t target = origin == Origin::start
                                    ? static_cast<std::int64_t>(static_cast<std::uint32_t>(offset))
                                    : base + offset;
    // Position 10 with -11 gives -1, which fails and leaves the stored position at 10. A target
    // past the end is accepted, as only the slot changes.
    if (target < 0) {
        fail(EINVAL, HostCall::other);
        return std::nullopt;
    }
    open->position = static_cast<std::uint64_t>(target);
    return static_cast<std::uint32_t>(target);
}

bool HostDosFiles::close(Handle handle) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return false;
    // The slot is freed before anything can fail, so the handle is gone even when close returns
    // false.
    const int fd = open->fd;
    *open = OpenHandle{};
    if (injected(HostCall::other)) {
        ::close(fd);
        return false;
    }
    // An interrupted close counts as done, since Linux has already released the descriptor by
    // then.
    if (::close(fd) != 0 && errno != EINTR) return fail(errno, HostCall::write);
    return true;
}

std::optional<bool> HostDosFiles::is_character_device(Handle handle) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    return open->device;
}

std::uint8_t HostDosFiles::current_drive() {
    const auto current = here();
    return current ? current->drive : 2;
}

std::optional<std::string> HostDosFiles::current_directory(std::uint8_t drive) {
    if (drive < 1 || drive > 26) {
        last_error_ = DosError{invalid_drive, std::nullopt};
        return std::nullopt;
    }
    const auto current = here();
    if (!current) return std::nullopt;
    // The argument counts from 1 and the location from 0: drive 3 matches a location of 2.
    if (current->drive != drive - 1) return std::string();  // other drives stand at their root
    return dos_directory(*current);
}

}  // namespace topic_export::platform
