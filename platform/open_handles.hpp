#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/dos_files.hpp"

namespace topic_export::platform {

// The DOS handles a host's file services hand out, each with the host's own handle (`Native`),
// its position, whether it is a device and the access it was opened for. The position is the
// program's own, so that a move costs no call to the host and a read or write at it is one
// positioned call. 0 to 4 are the standard handles, never handed out; a freed handle is the
// first handed out again, as DOS does.
template <class Native>
class OpenHandles {
  public:
    struct Open {
        Native native;
        std::uint64_t position;
        bool device;
        Access access;
    };

    // `closed`: the host's value for no handle.
    explicit OpenHandles(Native closed) : closed_(closed), handles_(first_file_handle, none()) {}

    // The open handle; nothing for one that is not open.
    Open* find(Handle handle) {
        if (handle >= handles_.size() || handles_[handle].native == closed_) return nullptr;
        return &handles_[handle];
    }
    // The lowest free handle, now standing for `native`; nothing when every handle is taken.
    std::optional<Handle> keep(Native native, bool device, Access access) {
        const Open opened{native, 0, device, access};
        for (std::size_t index = first_file_handle; index < handles_.size(); ++index) {
            if (handles_[index].native == closed_) {
                handles_[index] = opened;
                return static_cast<Handle>(index);
            }
        }
        if (handles_.size() > most_handles) return std::nullopt;
        handles_.push_back(opened);
        return static_cast<Handle>(handles_.size() - 1);
    }
    // Frees the handle: its host handle is the caller's to close.
    Native release(Open& open) {
        const Native native = open.native;
        open = none();
        return native;
    }
    // Every host handle still open, for the caller to close.
    template <class Close>
    void close_every(Close close) {
        for (Open& open : handles_) {
            if (open.native != closed_) close(release(open));
        }
    }
    // A move of the handle's position in a file `length` bytes long (read only for a move from
    // the end). A device stays at 0; nothing for a position before the file's start.
    static std::optional<std::uint64_t> move(Open& open, std::uint64_t length, std::int64_t offset,
                                             Origin origin) {
        if (open.device) return 0;
        const auto target = seek_target(open.position, length, offset, origin);
        if (target) open.position = *target;
        return target;
    }

  private:
    static constexpr std::size_t first_file_handle = 5;
    static constexpr std::size_t most_handles = 0xFFFF;

    Open none() const { return Open{closed_, 0, false, Access::read_write}; }

    Native closed_;
    std::vector<Open> handles_;  // index = DOS handle
};

}  // namespace topic_export::platform
