#pragma once

#include <map>
#include <string>

#include "platform/dos_files.hpp"
#include "platform/open_handles.hpp"
#include "platform/posix/descriptor_link.hpp"
#include "platform/posix/dos_names.hpp"
#include "platform/posix/host_errors.hpp"
#include "platform/posix/listing_replacement.hpp"

namespace topic_export::platform {

// The DOS file services on the host file system.
//
// What keeps an installation safe on the host: a create never empties an existing file; no
// open waits (FIFOs, sockets and character devices are opened without blocking and are
// devices to the program); a handle that may write is never had through a symbolic link owned
// by another user; a handle opened to deny all sharing holds an exclusive lock until it is
// closed; and a break request ends any wait of a host call.
class PosixDosFiles final : public DosFiles {
  public:
    explicit PosixDosFiles(DriveMap drives);
    ~PosixDosFiles() override;
    PosixDosFiles(const PosixDosFiles&) = delete;
    PosixDosFiles& operator=(const PosixDosFiles&) = delete;

    std::uint8_t version_major() const override { return 5; }
    std::optional<Handle> open(std::string_view name, Access access, Sharing sharing) override;
    std::optional<Handle> create(std::string_view name, Sharing sharing) override;
    std::optional<std::uint32_t> read(Handle handle, std::span<std::uint8_t> area) override;
    std::optional<std::uint32_t> write(Handle handle, std::span<const std::uint8_t> bytes) override;
    std::optional<std::uint64_t> seek(Handle handle, std::int64_t offset, Origin origin) override;
    bool close(Handle handle) override;
    void write_anew(Handle handle) override;
    void abandon(Handle handle) override;
    std::optional<bool> is_character_device(Handle handle) override;
    std::uint8_t current_drive() override;
    std::optional<std::string> current_directory(std::uint8_t drive) override;
    DosError last_error() const override { return last_error_; }
    // The start folder could not be entered (`host_error`): the working directory is as lost
    // as one that was removed, and asking for it fails so.
    void lose_working_directory(int host_error) { lost_directory_error_ = host_error; }

  private:
    using OpenHandle = OpenHandles<int>::Open;

    std::optional<Handle> open_host(std::string_view name, Access access, Sharing sharing,
                                    bool create);
    int open_path(const std::string& path, int flags, bool create, bool may_write);
    std::optional<Handle> keep(int fd, bool device, Access access);
    // After a call that was interrupted or would have waited: whether to try it again (false,
    // with the error noted, when a break request ends it).
    bool go_on_after(int host_error, int fd, Awaited awaited);
    // Notes a pending break request as this call's error.
    bool interrupted();
    OpenHandle* find(Handle handle);
    bool fail(int host_error, HostCall call);
    std::optional<DosLocation> here();

    int lost_directory_error_ = 0;
    bool created_last_ = false;  // the last open_path made its file
    NameResolver names_;
    // The handles held to deny all sharing, by host path and whether this run made the file,
    // and the listings being written anew.
    struct Held {
        std::string path;
        bool created;
    };
    std::map<Handle, Held> held_;
    std::map<Handle, ListingReplacement> replacements_;
    OpenHandles<int> handles_{-1};
    DosError last_error_;
};

}  // namespace topic_export::platform
