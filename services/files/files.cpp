#include "services/files/files.hpp"

#include <algorithm>
#include <array>

#include "platform/dos_components.hpp"
#include "services/files/current_directory.hpp"
#include "services/files/failure_tables.hpp"

namespace topic_export {
namespace {

using namespace failure_numbers;

constexpr std::size_t longest_name = 255;

using platform::DosDevice;

struct DeviceWord {
    std::string_view word;
    DosDevice device;  // serial: the runtime has no such device
};
// Device words name a device instead of a disk file, whatever follows them: nothing is read
// from any of them (their length reads as 0), so each is opened as DOS's null device, which
// every host has (platform/dos_components).
constexpr std::array<DeviceWord, 11> device_words{{
    {"NULL:", DosDevice::null_device},
    {"KYBD:", DosDevice::null_device},
    {"SCRN:", DosDevice::null_device},
    {"CONS:", DosDevice::null_device},
    {"LPT1:", DosDevice::null_device},
    {"LPT2:", DosDevice::null_device},
    {"LPT3:", DosDevice::null_device},
    {"COM1:", DosDevice::serial},
    {"COM2:", DosDevice::serial},
    {"COM3:", DosDevice::serial},
    {"COM4:", DosDevice::serial},
}};

// The entry of the open-file table with this number, or the table's end.
template <class Table>
auto find_number(Table& table, FileNumber number) {
    return std::find_if(table.begin(), table.end(),
                        [&](const auto& file) { return file.number == number; });
}

}  // namespace

std::string prepare_file_name(const TextValue& name) {
    std::string prepared = platform::fold_name_case(name.bytes().substr(0, longest_name));
    if (prepared.empty() || prepared.find_first_of("*?") != std::string::npos) {
        throw RunError{bad_file_name};
    }
    prepared = prepared.substr(0, prepared.find('\0'));
    // A control byte would reach the host's names raw.
    if (std::any_of(prepared.begin(), prepared.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        throw RunError{bad_file_name};
    }
    // Cut to 255 bytes, a longer name would name another file: it is too long a path.
    if (name.bytes().substr(0, name.bytes().find('\0')).size() > longest_name) {
        throw RunError{path_not_found};
    }
    for (const auto& device : device_words) {
        if (prepared.starts_with(device.word)) {
            if (device.device == DosDevice::serial) throw RunError{communication_port};
            return std::string(platform::device_name(device.device));
        }
    }
    return prepared;
}

std::uint8_t FileTable::system_number() const {
    const platform::DosError error = dos_.last_error();
    // A host call that a break request cut short ends the program as the break does.
    if (error.interrupted) throw BreakEnd{};
    return failure_number(error, dos_.version_major());
}

TextValue FileTable::current_directory() {
    return topic_export::current_directory(dos_);
}

void FileTable::fail_system() const {
    throw RunError{system_number()};
}

bool FileTable::is_open(FileNumber number) const {
    return find_number(table_, number) != table_.end();
}

FileTable::OpenFile& FileTable::open_file(FileNumber number) {
    const auto found = find_number(table_, number);
    if (found == table_.end()) throw RunError{not_open};
    return *found;
}

void FileTable::check_free(FileNumber number) const {
    if (is_open(number)) throw RunError{already_open};
}

platform::Handle FileTable::open_with_fallback(const std::string& name, platform::Access& access) {
    // Read and write first, then write only, then read only; a file that does not exist is
    // created, open for reading and writing.
    static constexpr std::array<platform::Access, 3> tries{
        platform::Access::read_write, platform::Access::write_only, platform::Access::read_only};
    for (const auto attempt : tries) {
        if (const auto handle = dos_.open(name, attempt, platform::Sharing::compatibility)) {
            access = attempt;
            return *handle;
        }
        const std::uint8_t number = system_number();
        if (number == file_not_found) {
            const auto created = dos_.create(name, platform::Sharing::compatibility);
            if (!created) fail_system();
            access = platform::Access::read_write;
            return *created;
        }
        if (attempt == platform::Access::read_only) throw RunError{number};
    }
    fail_system();
}

void FileTable::enter(const OpenFile& opened) {
    table_.insert(table_.begin(), opened);
    try {
        OpenFile& file = table_.front();
        const auto device = dos_.is_character_device(file.handle);
        if (!device) fail_system();
        file.device = *device;
        if (!dos_.seek(file.handle, 0, platform::Origin::start)) fail_system();
        // An existing listing loses its old content before the first line.
        if (file.kind == Kind::listing && !dos_.write(file.handle, {})) fail_system();
    } catch (const RunError&) {
        table_.erase(table_.begin());  // a failed open leaves the number free
        dos_.abandon(opened.handle);
        throw;
    }
}

void FileTable::open_record_file(const TextValue& name, FileNumber number,
                                 std::int16_t record_length) {
    const std::string prepared = prepare_file_name(name);
    if (record_length < 1) throw RunError{bad_record_length};
    check_free(number);
    platform::Access access{};
    const platform::Handle handle = open_with_fallback(prepared, access);
    enter(OpenFile{number, handle, Kind::record, false, record_length, access});
}

std::optional<platform::Handle> FileTable::open_to_read(const std::string& name) {
    const auto handle =
        dos_.open(name, platform::Access::read_only, platform::Sharing::compatibility);
    if (!handle && system_number() != file_not_found) fail_system();
    return handle;
}

bool FileTable::open_record_file_to_read(const TextValue& name, FileNumber number,
                                         std::int16_t record_length) {
    const std::string prepared = prepare_file_name(name);
    if (record_length < 1) throw RunError{bad_record_length};
    check_free(number);
    const auto handle = open_to_read(prepared);
    if (!handle) return false;
    enter(
        OpenFile{number, *handle, Kind::record, false, record_length, platform::Access::read_only});
    return true;
}

bool FileTable::file_exists(const TextValue& name) {
    const auto handle = open_to_read(prepare_file_name(name));
    if (!handle) return false;
    dos_.close(*handle);
    return true;
}

void FileTable::open_listing_file(const TextValue& name, FileNumber number) {
    const std::string prepared = prepare_file_name(name);
    check_free(number);
    // The listing is held exclusively until it is closed: a second run on the same listing is
    // refused instead of emptying it under the first.
    auto handle = dos_.open(prepared, platform::Access::write_only, platform::Sharing::deny_all);
    if (!handle) {
        if (system_number() != file_not_found) fail_system();
        handle = dos_.create(prepared, platform::Sharing::deny_all);
        if (!handle) fail_system();
    }
    // The listing stays whole as it was until its new bytes are complete, where the host can.
    dos_.write_anew(*handle);
    enter(OpenFile{number, *handle, Kind::listing, false, 0, platform::Access::write_only});
}

std::int64_t FileTable::file_length(FileNumber number) {
    const OpenFile& file = open_file(number);
    if (file.device) return 0;
    const auto here = dos_.seek(file.handle, 0, platform::Origin::current);
    if (!here) fail_system();
    const auto end = dos_.seek(file.handle, 0, platform::Origin::end);
    if (!end) fail_system();
    if (!dos_.seek(file.handle, static_cast<std::int64_t>(*here), platform::Origin::start)) {
        fail_system();
    }
    return static_cast<std::int64_t>(*end);
}

std::int16_t FileTable::count_records(std::int64_t length, std::int16_t record_length) {
    if (record_length == 0) throw RunError{zero_record_length};
    const std::int64_t count = length / record_length;
    if (count < -32768 || count > 32767) throw RunError{count_out_of_range};
    return static_cast<std::int16_t>(count);
}

std::int16_t FileTable::record_count(FileNumber number, std::int16_t record_length) {
    return count_records(file_length(number), record_length);
}

void FileTable::read_record(FileNumber number, std::int32_t record, std::span<std::uint8_t> area) {
    const OpenFile& file = open_file(number);
    if (file.kind != Kind::record || file.device) throw RunError{not_a_record_file};
    const auto n = static_cast<std::uint32_t>(record);
    const auto length = static_cast<std::uint64_t>(file.record_length);
    if (n == 0 || static_cast<std::uint64_t>(n) * length > 0xFFFFFFFFu) {
        throw RunError{bad_record_number};
    }
    const auto position = static_cast<std::uint32_t>((n - 1) * length);
    if (!dos_.seek(file.handle, static_cast<std::int64_t>(position), platform::Origin::start)) {
        fail_system();
    }
    if (area.size() > static_cast<std::size_t>(file.record_length)) throw RunError{area_too_large};
    const auto got = dos_.read(file.handle, area);
    if (!got) fail_system();
    std::fill(area.begin() + static_cast<std::ptrdiff_t>(*got), area.end(), std::uint8_t{0});
}

void FileTable::write_bytes(FileNumber number, std::span<const std::uint8_t> bytes) {
    const OpenFile& file = open_file(number);
    if (bytes.empty()) return;
    const auto stored = dos_.write(file.handle, bytes);
    if (!stored) fail_system();
    if (*stored < bytes.size()) throw RunError{file.device ? device_write_short : disk_full};
}

void FileTable::write_text(FileNumber number, const TextValue& text) {
    write_bytes(number, std::span(reinterpret_cast<const std::uint8_t*>(text.bytes().data()),
                                  text.length()));
}

void FileTable::write_blanks(FileNumber number, int count) {
    std::array<std::uint8_t, 255> blanks;
    blanks.fill(' ');
    write_bytes(number, std::span(blanks.data(), static_cast<std::size_t>(count & 0xFF)));
}

void FileTable::end_listing_line(FileNumber number) {
    static constexpr std::array<std::uint8_t, 2> line_end{13, 10};
    write_bytes(number, line_end);
}

void FileTable::close_file(FileNumber number) {
    const auto found = find_number(table_, number);
    if (found == table_.end()) return;
    const OpenFile file = *found;
    table_.erase(found);  // the number is free whatever follows
    std::optional<std::uint8_t> failure;
    if (file.kind == Kind::listing && !dos_.write(file.handle, {})) failure = system_number();
    if (!dos_.close(file.handle)) failure = system_number();
    if (failure) throw RunError{*failure};
}

void FileTable::close_all_files() {
    while (!table_.empty()) close_file(table_.front().number);
}

void FileTable::close_all_silently() noexcept {
    while (!table_.empty()) {
        // A listing left open is one whose run failed or was broken off: it stays as it was.
        if (table_.front().kind == Kind::listing) {
            const platform::Handle handle = table_.front().handle;
            table_.erase(table_.begin());
            dos_.abandon(handle);
            continue;
        }
        try {
            close_file(table_.front().number);
        } catch (const RunError&) {
            // Failures of the final closing are never reported.
        } catch (const BreakEnd&) {
            // Nor is a break that cut one short: the program is ending already.
        }
    }
}

}  // namespace topic_export
