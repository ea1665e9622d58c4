#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos_files.hpp"
#include "services/text/text.hpp"

namespace topic_export {

using FileNumber = std::int16_t;

// A name as it goes to DOS: cut to 255 bytes, a-z upper-cased, cut at its first NUL; or the
// DOS device that a leading device word ("NULL:", "CONS:", ...) names. Fails with 64 for an
// empty name, one with "*" or "?" or one with a control byte before its first NUL, with 76 for
// one of more than 255 bytes before its first NUL, and with 244 for the communication ports.
std::string prepare_file_name(const TextValue& name);

// The open-file table and the record and listing file operations on it. Every failure is a
// RunError with its failure number.
class FileTable {
  public:
    explicit FileTable(platform::DosFiles& dos) : dos_(dos) {}

    // The current drive and directory in the DOS form (`current_directory`).
    TextValue current_directory();

    void open_record_file(const TextValue& name, FileNumber number, std::int16_t record_length);
    // A run that writes nothing: an existing record file opened for reading alone. False, with
    // nothing opened or created, where the file does not exist.
    bool open_record_file_to_read(const TextValue& name, FileNumber number,
                                  std::int16_t record_length);
    // Whether a file of that name exists, as a listing's open would find it; other failures
    // (a directory that does not exist) are those of the open.
    bool file_exists(const TextValue& name);
    void open_listing_file(const TextValue& name, FileNumber number);
    // The host's 64-bit length: a file of 2 GiB or more is counted, never wrapped.
    std::int64_t file_length(FileNumber number);
    std::int16_t record_count(FileNumber number, std::int16_t record_length);
    // The count of whole records in `length` bytes; fails with 11 for length 0 and 6 outside
    // the 16-bit range.
    static std::int16_t count_records(std::int64_t length, std::int16_t record_length);
    void read_record(FileNumber number, std::int32_t record, std::span<std::uint8_t> area);
    void write_text(FileNumber number, const TextValue& text);
    void write_blanks(FileNumber number, int count);
    void end_listing_line(FileNumber number);
    void close_file(FileNumber number);
    void close_all_files();
    // The end of the program: every file still open is closed, failures unreported.
    void close_all_silently() noexcept;

    bool is_open(FileNumber number) const;

  private:
    enum class Kind : std::uint8_t { record, listing };
    struct OpenFile {
        FileNumber number;
        platform::Handle handle;
        Kind kind;
        bool device;
        std::int16_t record_length;
        platform::Access access;
    };

    [[noreturn]] void fail_system() const;
    std::uint8_t system_number() const;
    OpenFile& open_file(FileNumber number);
    void check_free(FileNumber number) const;
    platform::Handle open_with_fallback(const std::string& name, platform::Access& access);
    // An existing file opened for reading alone; nothing where it does not exist, a failure
    // for every other reason.
    std::optional<platform::Handle> open_to_read(const std::string& name);
    // Puts a newly opened file at the front of the table: notes whether it is a device, moves to
    // its start and empties a listing; on a failure the handle is closed again.
    void enter(const OpenFile& opened);
    void write_bytes(FileNumber number, std::span<const std::uint8_t> bytes);

    platform::DosFiles& dos_;
    std::vector<OpenFile> table_;  // the most recently opened first
};

}  // namespace topic_export
