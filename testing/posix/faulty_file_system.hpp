#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace topic_export::testing {

// A FUSE file system, mounted for the life of this object, with two files that fail as the
// kernel makes them: FAULT.DAT has a length of three entries and fails every read with an I/O
// error (EIO), a disk with a bad sector; QUOTA.BBS is empty and fails every write with EDQUOT,
// a user's disk quota reached. Nothing when the machine allows no FUSE mount.
class FaultyFileSystem {
  public:
    static std::unique_ptr<FaultyFileSystem> mount(const std::filesystem::path& mount_point);
    ~FaultyFileSystem();
    FaultyFileSystem(const FaultyFileSystem&) = delete;
    FaultyFileSystem& operator=(const FaultyFileSystem&) = delete;

    static constexpr std::uint64_t file_length = 3 * 582;

  private:
    FaultyFileSystem() = default;
    struct Session;
    std::unique_ptr<Session> session_;
};

}  // namespace topic_export::testing
