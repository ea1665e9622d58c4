#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.hpp"

namespace topic_export::testing {

// DOS's file services on a drive C: held in memory, for the tests that hold on every host.
// Names are taken apart as every host takes them (parse_dos_name) and compared as DOS compares
// them, without regard to the case of a-z; NUL is the null device. Failures are DOS's own: 2
// for a missing file, 3 for a missing directory, 5 for a directory opened as a file, 6 for a
// handle that is not open, 15 for another drive, and 21 (drive not ready, through the
// hardware-failure path) for the printer and the serial ports.
class MemoryDosFiles final : public platform::DosFiles {
  public:
    MemoryDosFiles() = default;

    // Makes the directory and every one above it; the current directory is below C:\.
    void add_directory(std::string_view dos_name);
    void add_file(std::string_view dos_name, std::string bytes);
    // The bytes of a file, nothing where there is none.
    std::optional<std::string> file(std::string_view dos_name) const;
    void change_directory(std::string_view dos_name);
    // Every file by its upper-case name, with its bytes: what a run left.
    const std::map<std::string, std::string>& all_files() const { return files_; }
    // How many handles are open: none once a run has ended.
    std::size_t open_count() const {
        return static_cast<std::size_t>(std::count_if(handles_.begin(), handles_.end(),
                                                      [](const auto& h) { return h.has_value(); }));
    }

    std::uint8_t version_major() const override { return 5; }
    std::optional<platform::Handle> open(std::string_view name, platform::Access access,
                                         platform::Sharing sharing) override;
    std::optional<platform::Handle> create(std::string_view name,
                                           platform::Sharing sharing) override;
    std::optional<std::uint32_t> read(platform::Handle handle,
                                      std::span<std::uint8_t> area) override;
    std::optional<std::uint32_t> write(platform::Handle handle,
                                       std::span<const std::uint8_t> bytes) override;
    std::optional<std::uint64_t> seek(platform::Handle handle, std::int64_t offset,
                                      platform::Origin origin) override;
    bool close(platform::Handle handle) override;
    std::optional<bool> is_character_device(platform::Handle handle) override;
    std::uint8_t current_drive() override { return 2; }
    std::optional<std::string> current_directory(std::uint8_t drive) override;
    platform::DosError last_error() const override { return last_error_; }

  private:
    struct Place {
        std::string key;  // "C:\DIR\FILE" in upper case; empty for the null device
        std::string directory;
    };
    struct OpenFile {
        std::string key;
        std::size_t position = 0;  // a file in memory is smaller than the address space
        platform::Access access = platform::Access::read_write;
    };
    std::optional<Place> place_of(std::string_view name) const;
    std::optional<platform::Handle> open_place(const Place& place, platform::Access access,
                                               bool create);
    OpenFile* find(platform::Handle handle);
    bool fail(std::uint16_t code, std::optional<std::uint8_t> critical = std::nullopt) const;

    std::map<std::string, std::string> files_;
    std::set<std::string> directories_{"C:"};
    std::vector<std::string> current_;
    std::vector<std::optional<OpenFile>> handles_ =
        std::vector<std::optional<OpenFile>>(first_handle);
    mutable platform::DosError last_error_;         // a failed look-up is an error as any call's
    static constexpr std::size_t first_handle = 5;  // 0 to 4 are the standard handles
};

}  // namespace topic_export::testing
