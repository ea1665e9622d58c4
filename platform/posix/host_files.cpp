/*
 * Serves DOS file calls with host descriptors. A name goes through open_host, which resolves it,
 * opens the result in open_path and puts the descriptor in the handle table; read, write and seek
 * look the handle up again and keep a disk file's position themselves. Failures and pending breaks
 * end up in last_error_. Handles opened with deny_all are also entered in held_, which write_anew
 * needs before it can swap a handle's descriptor for a replacement's; from then on close commits
 * the new bytes and abandon drops them.
 */
#include "platform/posix/host_files.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

#include "platform/break_request.hpp"
#include "platform/posix/descriptor_link.hpp"

namespace topic_export::platform {
namespace {

using dos_codes::access_denied;
using dos_codes::invalid_drive;
using dos_codes::path_not_found;
using dos_codes::sharing_violation;

// A used-up quota and a file at its size limit count as a full disk too, so write answers them
// with a short count.
bool full_disk(int host_error) {
    return host_error == ENOSPC || host_error == EDQUOT || host_error == EFBIG;
}

// A device's read or write, which goes through its link, as the count a file's gives: -1 with
// errno (EAGAIN where it would wait) when nothing moved and there is no end.
ssize_t count_of(const Transfer& done) {
    if (done.bytes > 0) return static_cast<ssize_t>(done.bytes);
    if (done.ended() && done.error == 0) return 0;
    errno = done.would_wait ? EAGAIN : done.error;
    return -1;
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

int flags_of(Access access) {
    switch (access) {
        case Access::write_only:
            return O_WRONLY;
        case Access::read_write:
            return O_RDWR;
        default:
            return O_RDONLY;
    }
}

// Only a regular file is a disk file; FIFOs, sockets and character devices give and take
// bytes as they come.
bool is_stream(const struct stat& info) {
    return S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

// A host whose file system has no locks for this file: it is used without one.
bool locks_unsupported(int host_error) {
    return host_error == ENOLCK || host_error == EINVAL || host_error == EOPNOTSUPP;
}

}  // namespace

PosixDosFiles::PosixDosFiles(DriveMap drives) : names_(std::move(drives)) {}

// abandon erases the entry it is given, so the loop ends. It must run before close_every, because
// it takes the replaced handles out of the table whose descriptors are closed there.
PosixDosFiles::~PosixDosFiles() {
    // A listing still being written anew keeps its old bytes.
    while (!replacements_.empty()) abandon(replacements_.begin()->first);
    handles_.close_every([](int fd) { ::close(fd); });
}

bool PosixDosFiles::fail(int host_error, HostCall call) {
    last_error_ = dos_error_of(host_error, call);
    return false;
}

// Starts from an empty DosError so that no earlier code stays beside the flag. open_host reads the
// flag to keep a break from being overwritten by an ordinary open error.
bool PosixDosFiles::interrupted() {
    if (!break_requested()) return false;
    last_error_ = DosError{};
    last_error_.interrupted = true;
    return true;
}

PosixDosFiles::OpenHandle* PosixDosFiles::find(Handle handle) {
    OpenHandle* open = handles_.find(handle);
    if (open == nullptr) fail(EBADF, HostCall::other);
    return open;
}

// Takes over fd whatever happens: with no free handle it is closed here, so a caller must not
// close it after a failure.
std::optional<Handle> PosixDosFiles::keep(int fd, bool device, Access access) {
    const auto handle = handles_.keep(fd, device, access);
    if (!handle) {
        ::close(fd);
        fail(EMFILE, HostCall::open);
    }
    return handle;
}

std::optional<DosLocation> PosixDosFiles::here() {
    char buffer[PATH_MAX];
    // A directory lost at the start goes into errno and skips getcwd, so both cases share the
    // branch below.
    if (lost_directory_error_ != 0) errno = lost_directory_error_;
    if (lost_directory_error_ != 0 || getcwd(buffer, sizeof buffer) == nullptr) {
        // A working directory that was removed is a path that is not found.
        if (errno == ENOENT) {
            last_error_ = DosError{path_not_found, std::nullopt};
        } else {
            fail(errno, HostCall::other);
        }
        return std::nullopt;
    }
    return locate(names_.drives(), buffer);
}

// EINTR is tried again at once, while EAGAIN first waits without a time limit. A wakeup that
// brings no break also leads to another try.
bool PosixDosFiles::go_on_after(int host_error, int fd, Awaited awaited) {
    if (interrupted()) return false;
    // A wait that cannot be made counts as ready: the call tried again tells what fails.
    if (host_error == EAGAIN &&
        DescriptorLink(fd).wait(awaited, Deadline::never()) == Came::wakeup) {
        return !interrupted();
    }
    return true;
}

// Opens `path` so that nothing is emptied and nothing is written through another user's link.
int PosixDosFiles::open_path(const std::string& path, int flags, bool create, bool may_write) {
    created_last_ = false;
    for (;;) {
        if (create) {
            // O_EXCL tells a file made here from one already there: success sets created_last_ and
            // informs the resolver's listings, while EEXIST falls through to an open without
            // O_TRUNC, which leaves the old contents.
            const int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
            if (fd >= 0) {
                names_.note_created(path);
                created_last_ = true;
                return fd;
            }
            if (errno == EINTR && !interrupted()) continue;
            if (errno != EEXIST) return -1;
        }
        int fd = ::open(path.c_str(), flags | (may_write ? O_NOFOLLOW : 0));
        if (fd >= 0) return fd;
        if (errno == EINTR && !interrupted()) continue;
        // O_NOFOLLOW makes a symbolic link at the end of the path fail with ELOOP, or EMLINK on
        // some systems. A read-only open has followed links already, so its error is final.
        if (!may_write || (errno != ELOOP && errno != EMLINK)) return -1;
        // The name is a symbolic link: followed for writing only when it is the user's own.
        struct stat link {};
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return -1;
        if (link.st_uid != geteuid()) {
            errno = EACCES;
            return -1;
        }
        // O_CREAT without O_EXCL lets a create pass through the user's own dangling link: the
        // exclusive open said EEXIST because the link exists, and here its target is made.
        fd = ::open(path.c_str(), flags | (create ? O_CREAT : 0), 0666);
        if (fd >= 0 || errno != EINTR || interrupted()) return fd;
    }
}

std::optional<Handle> PosixDosFiles::open_host(std::string_view name, Access access,
                                               Sharing sharing, bool create) {
    if (name.empty()) {
        last_error_ = DosError{path_not_found, std::nullopt};  // an empty name leads nowhere
        return std::nullopt;
    }
    const auto current = here();
    const HostName host = names_.resolve(name, current ? &*current : nullptr);
    if (host.host_error != 0) {
        fail(host.host_error, HostCall::open);
        return std::nullopt;
    }
    if (host.error != 0) {
        last_error_ = DosError{host.error, std::nullopt};
        return std::nullopt;
    }
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    int flags = flags_of(access) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    std::string path = host.path;
    if (host.device != DosDevice::none) {
        const char* device = device_path(host.device);
        if (device == nullptr) {
            fail(ENXIO, HostCall::open);
            return std::nullopt;
        }
        path = device;
        create = false;
    }
    int fd = open_path(path, flags, create, create || access != Access::read_only);
    if (fd < 0 && host.device == DosDevice::console && errno == ENXIO) {
        // No terminal (an unattended run): CON is there all the same, and nothing is read
        // from it, as on a host without a console.
        fd = open_path(device_path(DosDevice::null_device), flags, false, true);
    }
    if (fd < 0) {
        if (!last_error_.interrupted) fail(errno, HostCall::open);
        return std::nullopt;
    }
    struct stat info {};
    // A directory can be opened for reading, so it is refused by its type. info starts zeroed, so
    // after a failed fstat the directory test is false and errno is passed on.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int failure = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        fail(failure, HostCall::open);
        return std::nullopt;
    }
    const bool device = is_stream(info);
    // A disk file's reads and writes may wait as DOS's do.
    if (!device) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which becomes a sharing
    // violation instead of a wait.
    if (sharing == Sharing::deny_all && flock(fd, LOCK_EX | LOCK_NB) != 0 &&
        !locks_unsupported(errno)) {
        const int failure = errno;
        ::close(fd);
        if (failure == EWOULDBLOCK) {
            last_error_ = DosError{sharing_violation, std::nullopt};
        } else {
            fail(failure, HostCall::open);
        }
        return std::nullopt;
    }
    const bool created = created_last_;
    const auto handle = keep(fd, device, create ? Access::read_write : access);
    if (handle && sharing == Sharing::deny_all) held_[*handle] = Held{path, created};
    return handle;
}

std::optional<Handle> PosixDosFiles::open(std::string_view name, Access access, Sharing sharing) {
    last_error_ = DosError{};
    return open_host(name, access, sharing, false);
}

std::optional<Handle> PosixDosFiles::create(std::string_view name, Sharing sharing) {
    last_error_ = DosError{};
    return open_host(name, Access::read_write, sharing, true);
}

std::optional<std::uint32_t> PosixDosFiles::read(Handle handle, std::span<std::uint8_t> area) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    if (open->access == Access::write_only) {
        last_error_ = DosError{access_denied, std::nullopt};
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < area.size()) {
        // pread takes its offset from the handle's position, not the descriptor's: at position 100
        // with 40 bytes done it reads on at 140.
        const ssize_t got =
            open->device
                ? count_of(DescriptorLink(open->native)
                               .read_some(std::span(reinterpret_cast<char*>(area.data()) + done,
                                                    area.size() - done)))
                : ::pread(open->native, area.data() + done, area.size() - done,
                          static_cast<off_t>(open->position + done));
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (!go_on_after(errno, open->native, Awaited{.input = true})) return std::nullopt;
            continue;
        }
        if (got < 0) {
            fail(errno, HostCall::read);
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
        // A device's first bytes end the read: 5 bytes waiting for an area of 128 return 5, where
        // filling the area could wait for more input. A disk file goes on until the area is full
        // or the file ends.
        if (got == 0 || open->device) break;
    }
    // Reached only on success, so a read that fails midway leaves the position where it was.
    if (!open->device) open->position += done;
    return static_cast<std::uint32_t>(done);
}

std::optional<std::uint32_t> PosixDosFiles::write(Handle handle,
                                                  std::span<const std::uint8_t> bytes) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    if (open->access == Access::read_only) {
        last_error_ = DosError{access_denied, std::nullopt};
        return std::nullopt;
    }
    // A write of no bytes sets a disk file's length to the position: at 100, a file of 300 bytes
    // is cut to 100 and one of 60 grows to 100.
    if (bytes.empty()) {
        if (!open->device && ftruncate(open->native, static_cast<off_t>(open->position)) != 0) {
            fail(errno, HostCall::write);
            return std::nullopt;
        }
        return 0;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            open->device ? count_of(DescriptorLink(open->native)
                                        .write_some(std::string_view(
                                            reinterpret_cast<const char*>(bytes.data()) + done,
                                            bytes.size() - done)))
                         : ::pwrite(open->native, bytes.data() + done, bytes.size() - done,
                                    static_cast<off_t>(open->position + done));
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) {
            if (go_on_after(errno, open->native, Awaited{.output = true})) continue;
            // The caller gets no count, but the position still moves past the bytes that reached
            // the file.
            if (!open->device) open->position += done;
            return std::nullopt;
        }
        // With 1000 bytes given and room for 600, the next attempt ends the loop here; the call
        // returns 600 and the position moves by 600.
        if (put < 0 && full_disk(errno)) break;  // DOS reports a full disk as a short write
        if (put < 0) {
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

std::optional<std::uint64_t> PosixDosFiles::seek(Handle handle, std::int64_t offset,
                                                 Origin origin) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    std::uint64_t length = 0;
    if (origin == Origin::end && !open->device) {
        struct stat info {};
        if (fstat(open->native, &info) != 0) {
            fail(errno, HostCall::other);
            return std::nullopt;
        }
        length = static_cast<std::uint64_t>(info.st_size);
    }
    const auto moved = OpenHandles<int>::move(*open, length, offset, origin);
    if (!moved) fail(EINVAL, HostCall::other);
    return moved;
}

bool PosixDosFiles::close(Handle handle) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return false;
    const int fd = handles_.release(*open);
    held_.erase(handle);
    if (const auto replacing = replacements_.find(handle); replacing != replacements_.end()) {
        // The handle's descriptor is the replacement's by now, so commit stands in for the plain
        // ::close below, and its failure is reported as a write error.
        const int failure = replacing->second.commit();
        replacements_.erase(replacing);
        return failure == 0 || fail(failure, HostCall::write);
    }
    // EINTR counts as closed: on Linux the descriptor is already gone, and a second close could
    // hit one opened since.
    if (::close(fd) != 0 && errno != EINTR) return fail(errno, HostCall::write);
    return true;
}

// Only a disk file opened with deny_all has the path needed here. For other handles, or when begin
// gives nothing, the handle stays as it was and later writes go to the file itself.
void PosixDosFiles::write_anew(Handle handle) {
    OpenHandle* open = find(handle);
    const auto held = held_.find(handle);
    if (open == nullptr || open->device || held == held_.end()) return;
    auto replacement =
        ListingReplacement::begin(open->native, held->second.path, held->second.created);
    if (!replacement) return;
    open->native = replacement->bytes();
    replacements_.emplace(handle, std::move(*replacement));
}

void PosixDosFiles::abandon(Handle handle) {
    const auto replacing = replacements_.find(handle);
    if (replacing == replacements_.end()) {
        close(handle);
        return;
    }
    // Looks in the table directly, so no EBADF is noted for a missing handle. The released
    // descriptor is left to the replacement.
    if (OpenHandle* open = handles_.find(handle)) handles_.release(*open);
    held_.erase(handle);
    replacing->second.abandon();
    replacements_.erase(replacing);
}

std::optional<bool> PosixDosFiles::is_character_device(Handle handle) {
    OpenHandle* open = find(handle);
    if (open == nullptr) return std::nullopt;
    return open->device;
}

std::uint8_t PosixDosFiles::current_drive() {
    const auto current = here();
    // 2 is C, the answer when the working directory cannot be had.
    return current ? current->drive : 2;
}

std::optional<std::string> PosixDosFiles::current_directory(std::uint8_t drive) {
    // Drives count from 1 here but from 0 in DosLocation: 3 asks for C and is compared as 2. Both
    // 0 and 27 are refused.
    if (drive < 1 || drive > 26) {
        last_error_ = DosError{invalid_drive, std::nullopt};
        return std::nullopt;
    }
    const auto current = here();
    if (!current) return std::nullopt;
    if (current->drive != drive - 1) return std::string();  // other drives stand at their root
    return dos_directory(*current);
}

}  // namespace topic_export::platform
