/*
 * Plays a DOS drive C: in memory, with files and directories kept under full, case-folded names.
 * place_of resolves a name against the current directory to such a key, open_place turns the key
 * into a handle, and reading, writing and seeking find the open file again by that handle. An
 * empty key stands for the null device throughout. Failed calls leave their code in last_error_ by
 * way of fail and return an empty result.
 */
#include "testing/memory_dos_files.hpp"

#include <algorithm>
#include <limits>

#include "platform/dos_components.hpp"

namespace topic_export::testing {
namespace {

using platform::dos_codes::access_denied;
using platform::dos_codes::drive_not_ready;
using platform::dos_codes::file_not_found;
using platform::dos_codes::invalid_handle;
using platform::dos_codes::negative_seek;
constexpr std::uint8_t drive_not_ready_critical = 2;

// Folding the case here makes names that differ only in case meet in one key. No components give
// "C:", the root.
std::string key_of(const std::vector<std::string>& components) {
    std::string key = "C:";
    for (const auto& component : components) key += "\\" + platform::fold_name_case(component);
    return key;
}

}  // namespace

void MemoryDosFiles::add_directory(std::string_view dos_name) {
    // place_of refuses the root and splits off the last component, so a dummy X is added to get
    // the directory itself as the parent: "C:\MORQ\X" yields "C:\MORQ".
    const auto place = place_of(std::string(dos_name) + "\\X");
    if (!place) return;
    std::string directory = place->directory;
    // Adds the directory and each one above it: "C:\MORQ\DATA", then "C:\MORQ". It stops at "C:",
    // whose length is 2.
    while (directory.size() > 2) {
        directories_.insert(directory);
        directory = directory.substr(0, directory.rfind('\\'));
    }
}

void MemoryDosFiles::add_file(std::string_view dos_name, std::string bytes) {
    const auto place = place_of(dos_name);
    // A name that does not resolve, or the null device, is passed over without a word to the test.
    if (!place || place->key.empty()) return;
    add_directory(place->directory);
    files_[place->key] = std::move(bytes);
}

std::optional<std::string> MemoryDosFiles::file(std::string_view dos_name) const {
    const platform::DosError kept = last_error_;  // looking is no call of the program's
    const auto place = place_of(dos_name);
    last_error_ = kept;
    if (!place) return std::nullopt;
    const auto found = files_.find(place->key);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

void MemoryDosFiles::change_directory(std::string_view dos_name) {
    const auto place = place_of(std::string(dos_name) + "\\X");
    if (!place) return;
    // Unlike a DOS change of directory, this makes the directory when it is missing, so it does
    // not fail for lack of one.
    add_directory(place->directory);
    current_.clear();
    std::string_view below(place->directory);
    // Drops "C:", leaving the components alone. They come from the key, so current_ holds them
    // already case-folded.
    below.remove_prefix(2);
    for (const auto part : platform::split_components(below)) current_.emplace_back(part);
}

// Const, since place_of reports errors from const lookups such as file().
bool MemoryDosFiles::fail(std::uint16_t code, std::optional<std::uint8_t> critical) const {
    last_error_ = platform::DosError{code, critical};
    return false;
}

std::optional<MemoryDosFiles::Place> MemoryDosFiles::place_of(std::string_view name) const {
    const platform::DosName parsed = platform::parse_dos_name(name);
    if (parsed.error != 0) {
        fail(parsed.error);
        return std::nullopt;
    }
    // Drives count from 0 for A here, so 2 is C, the only drive there is. A name without a drive
    // means C as well.
    if (parsed.drive && *parsed.drive != 2) {
        fail(platform::dos_codes::invalid_drive);
        return std::nullopt;
    }
    // The null device resolves to an empty key, which the calls on an open handle test for before
    // they touch files_.
    if (parsed.device == platform::DosDevice::null_device) return Place{};
    // Other devices act like a printer or port that is not ready, and also set the critical error
    // code.
    if (parsed.device != platform::DosDevice::none) {
        fail(drive_not_ready, drive_not_ready_critical);
        return std::nullopt;
    }
    std::vector<std::string> path = parsed.from_root ? std::vector<std::string>{} : current_;
    for (const auto& component : parsed.components) {
        if (component == ".") continue;
        // At the root ".." stays at the root.
        if (component == "..") {
            if (!path.empty()) path.pop_back();
            continue;
        }
        path.push_back(component);
    }
    if (path.empty()) {
        fail(access_denied);  // the root is a directory
        return std::nullopt;
    }
    // The full key is taken before the last component is dropped. With MORQ current,
    // "DATA\FILES.DAT" gives the key "C:\MORQ\DATA\FILES.DAT" and the directory "C:\MORQ\DATA".
    const std::string key = key_of(path);
    path.pop_back();
    return Place{key, key_of(path)};
}

std::optional<platform::Handle> MemoryDosFiles::open_place(const Place& place,
                                                           platform::Access access, bool create) {
    if (!place.key.empty()) {
        // The order decides the error: a missing directory is reported before anything about the
        // name in it, and a directory's own name is refused even to create.
        if (!directories_.contains(place.directory)) {
            fail(platform::dos_codes::path_not_found);
            return std::nullopt;
        }
        if (directories_.contains(place.key)) {
            fail(access_denied);
            return std::nullopt;
        }
        if (!files_.contains(place.key)) {
            if (!create) {
                fail(file_not_found);
                return std::nullopt;
            }
            // Only a missing file is made; one that exists keeps its bytes.
            files_[place.key] = "";
        }
    }
    // Takes the lowest free slot from first_handle on, so a closed handle's number is given out
    // again.
    const auto free = std::find(handles_.begin() + first_handle, handles_.end(), std::nullopt);
    // Computed before the table may grow, because growing invalidates the iterator. With no free
    // slot it is the index of the one about to be added.
    const auto index = static_cast<std::size_t>(free - handles_.begin());
    if (index > std::numeric_limits<platform::Handle>::max()) {
        fail(platform::dos_codes::too_many_open_files);
        return std::nullopt;
    }
    if (free == handles_.end()) handles_.emplace_back();
    handles_[index] = OpenFile{place.key, 0, access};
    return static_cast<platform::Handle>(index);
}

std::optional<platform::Handle> MemoryDosFiles::open(std::string_view name, platform::Access access,
                                                     platform::Sharing) {
    const auto place = place_of(name);
    if (!place) return std::nullopt;
    return open_place(*place, access, false);
}

std::optional<platform::Handle> MemoryDosFiles::create(std::string_view name, platform::Sharing) {
    const auto place = place_of(name);
    if (!place) return std::nullopt;
    return open_place(*place, platform::Access::read_write, true);
}

MemoryDosFiles::OpenFile* MemoryDosFiles::find(platform::Handle handle) {
    if (handle >= handles_.size() || !handles_[handle]) {
        fail(invalid_handle);
        return nullptr;
    }
    // The pointer holds only until the handle table grows or this handle is closed.
    return &*handles_[handle];
}

std::optional<std::uint32_t> MemoryDosFiles::read(platform::Handle handle,
                                                  std::span<std::uint8_t> area) {
    OpenFile* open = find(handle);
    if (open == nullptr) return std::nullopt;
    if (open->access == platform::Access::write_only) {
        fail(access_denied);
        return std::nullopt;
    }
    // The null device is at its end from the start.
    if (open->key.empty()) return 0;
    const std::string& bytes = files_[open->key];
    // A seek may have left the position past the end; returning here also keeps the subtraction
    // below from wrapping.
    if (open->position >= bytes.size()) return 0;
    const std::size_t count = std::min<std::size_t>(area.size(), bytes.size() - open->position);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(open->position), count, area.begin());
    open->position += count;
    return static_cast<std::uint32_t>(count);
}

std::optional<std::uint32_t> MemoryDosFiles::write(platform::Handle handle,
                                                   std::span<const std::uint8_t> bytes) {
    OpenFile* open = find(handle);
    if (open == nullptr) return std::nullopt;
    if (open->access == platform::Access::read_only) {
        fail(access_denied);
        return std::nullopt;
    }
    // The null device takes all the bytes and keeps none.
    if (open->key.empty()) return static_cast<std::uint32_t>(bytes.size());
    std::string& file = files_[open->key];
    // As in DOS, writing no bytes cuts the file off at the position: 10 bytes with the position at
    // 4 become 4.
    if (bytes.empty()) {
        file.resize(std::min<std::size_t>(file.size(), open->position));
        return 0;
    }
    // A gap left by a seek past the end is filled with NULs: 2 bytes written at position 5 of a
    // 3-byte file make it 7 bytes, with bytes 3 and 4 NUL.
    if (file.size() < open->position + bytes.size()) file.resize(open->position + bytes.size());
    std::copy(bytes.begin(), bytes.end(),
              file.begin() + static_cast<std::ptrdiff_t>(open->position));
    open->position += bytes.size();
    return static_cast<std::uint32_t>(bytes.size());
}

std::optional<std::uint64_t> MemoryDosFiles::seek(platform::Handle handle, std::int64_t offset,
                                                  platform::Origin origin) {
    OpenFile* open = find(handle);
    if (open == nullptr) return std::nullopt;
    if (open->key.empty()) return 0;
    const auto target =
        platform::seek_target(open->position, files_[open->key].size(), offset, origin);
    // There is no target when the offset leads to before the file's start; the position then stays
    // as it was.
    if (!target) {
        fail(negative_seek);
        return std::nullopt;
    }
    // Matters where size_t is narrower than the 64-bit target, as on 32-bit hosts.
    if (*target > std::numeric_limits<std::size_t>::max()) {
        fail(access_denied);  // beyond what memory can hold
        return std::nullopt;
    }
    // The target may lie past the end; the file grows only when something is written there.
    open->position = static_cast<std::size_t>(*target);
    return open->position;
}

bool MemoryDosFiles::close(platform::Handle handle) {
    if (find(handle) == nullptr) return false;
    // The slot is emptied rather than erased, so the other handles keep their numbers.
    handles_[handle].reset();
    return true;
}

std::optional<bool> MemoryDosFiles::is_character_device(platform::Handle handle) {
    OpenFile* open = find(handle);
    if (open == nullptr) return std::nullopt;
    return open->key.empty();
}

std::optional<std::string> MemoryDosFiles::current_directory(std::uint8_t drive) {
    // Here drives count from 1 for A, so C is 3, not the 2 of a parsed name.
    if (drive != 3) {
        fail(platform::dos_codes::invalid_drive);
        return std::nullopt;
    }
    std::string directory;
    for (const auto& component : current_) {
        // The result has neither drive nor leading backslash, as DOS gives it: "MORQ\DATA", and
        // the empty string at the root.
        if (!directory.empty()) directory += '\\';
        directory += platform::fold_name_case(component);
    }
    return directory;
}

}  // namespace topic_export::testing
