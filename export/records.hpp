#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "services/text/text.hpp"

namespace topic_export {

// A fixed-length record buffer with its fields at fixed offsets.
template <std::size_t Length>
struct RecordBuffer {
    static constexpr std::int16_t length = Length;
    std::array<std::uint8_t, Length> bytes{};

    std::span<std::uint8_t> area() { return bytes; }
    FixedText field(std::size_t offset, std::size_t width) {
        return FixedText(bytes, offset, width);
    }
};

// Record 1 of syspaths.cfg holds the data directory.
struct SystemPathsRecord : RecordBuffer<360> {
    static constexpr std::size_t data_directory_offset = 280;
    static constexpr std::size_t data_directory_width = 40;
    FixedText data_directory() { return field(data_directory_offset, data_directory_width); }
};

// A row of database.cfg: one database topic.
struct TopicRow : RecordBuffer<131> {
    static constexpr std::size_t file_name_offset = 0;
    static constexpr std::size_t file_name_width = 8;
    static constexpr std::size_t topic_letter_offset = 74;
    static constexpr std::size_t topic_letter_width = 1;
    FixedText file_name() { return field(file_name_offset, file_name_width); }
    FixedText topic_letter() { return field(topic_letter_offset, topic_letter_width); }
};

// A record of a topic's .DAT file: one file of the topic.
struct FileEntry : RecordBuffer<582> {
    static constexpr std::size_t description_offset = 268;
    static constexpr std::size_t description_width = 64;
    static constexpr std::size_t file_name_offset = 382;
    static constexpr std::size_t file_name_width = 12;
    FixedText description() { return field(description_offset, description_width); }
    FixedText file_name() { return field(file_name_offset, file_name_width); }
};

}  // namespace topic_export
