#pragma once

#include <windows.h>

#include <map>
#include <string>

#include <vector>

#include "platform/dos_files.hpp"
#include "platform/open_handles.hpp"
#include "platform/windows/host_errors.hpp"

namespace topic_export::platform {

// The DOS file services on Win32. Names go from code page 437 to UTF-16; drive letters, the
// current directory and case-insensitive names are Windows' own. Each handle keeps its own
// position, and a read or write at it is one call at that offset.
//
// As on every host: a create never empties an existing file, no open waits (devices are
// devices to the program), lengths are 64-bit, and a handle opened to deny all sharing shares
// nothing while it lasts.
class WindowsDosFiles final : public DosFiles {
  public:
    WindowsDosFiles();
    ~WindowsDosFiles() override;
    WindowsDosFiles(const WindowsDosFiles&) = delete;
    WindowsDosFiles& operator=(const WindowsDosFiles&) = delete;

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
    std::optional<std::string> current_share() override;
    std::uint8_t current_drive() override;
    std::optional<std::string> current_directory(std::uint8_t drive) override;
    DosError last_error() const override { return last_error_; }
    // The start folder could not be entered (`error`): asking for the working directory fails
    // with that error.
    void lose_working_directory(DWORD error) { lost_directory_error_ = error; }

  private:
    using OpenHandle = OpenHandles<HANDLE>::Open;

    std::optional<Handle> open_host(std::string_view name, Access access, Sharing sharing,
                                    DWORD disposition);
    OpenHandle* find(Handle handle);
    bool fail(DWORD error);

    // A listing written anew: its new bytes in a file of their own beside it (`bytes`, the
    // handle's own now), which takes its place at the close (ReplaceFile, which keeps the old
    // one's attributes and security, or MoveFileEx for a listing this run made); the listing
    // itself held until then.
    struct Replacement {
        HANDLE listing;
        std::wstring target;
        std::wstring temporary;
        bool created;
        DWORD attributes;  // the old listing's, given to the new one
    };
    struct Held {
        std::wstring path;
        bool created;
    };
    // Drops a replacement's new bytes: the listing stays as it was (one this run made goes).
    void drop(const Replacement& replacement, HANDLE bytes);

    OpenHandles<HANDLE> handles_{INVALID_HANDLE_VALUE};
    std::map<Handle, Held> held_;  // the handles held to deny all sharing
    std::map<Handle, Replacement> replacements_;
    DosError last_error_;
    DWORD lost_directory_error_ = 0;
};

}  // namespace topic_export::platform
