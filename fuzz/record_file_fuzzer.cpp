// record_count and read_record over arbitrary file contents, record lengths and record
// numbers, on the drive in memory: every outcome is a record read or a failure number, never a
// crash.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/files/files.hpp"
#include "testing/memory_dos_files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    std::int32_t record = 0;
    std::int16_t length = 0;
    std::uint16_t area_size = 0;
    std::memcpy(&record, data, 4);
    std::memcpy(&length, data + 4, 2);
    std::memcpy(&area_size, data + 6, 2);
    // The drive in memory: the file table's work alone, no host file system.
    topic_export::testing::MemoryDosFiles dos;
    dos.add_file("C:\\RECORDS.DAT", std::string(reinterpret_cast<const char*>(data + 8), size - 8));
    topic_export::FileTable files(dos);
    static std::array<std::uint8_t, 65536> area;
    try {
        files.open_record_file(topic_export::TextValue("C:\\RECORDS.DAT"), 3, length);
        const std::int16_t count = files.record_count(3, length);
        if (count < 0 ||
            static_cast<std::size_t>(count) * static_cast<std::size_t>(length) > size - 8)
            std::abort();
        area.fill(0xAA);
        files.read_record(3, record, std::span(area.data(), area_size));
        const std::uint64_t start =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(record)) - 1) *
            static_cast<std::uint64_t>(length);
        for (std::size_t at = 0; at < area_size; ++at) {
            const std::uint64_t position = start + at;
            const std::uint8_t expected = position < size - 8 ? data[8 + position] : 0;
            if (area[at] != expected) std::abort();
        }
    } catch (const topic_export::RunError&) {
    }
    files.close_all_silently();
    return 0;
}
