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

// The records of the installation's files, one buffer type each, with an accessor and the
// offset and width of each field (export/records.def).
#define TOPIC_EXPORT_RECORD(layout, record_length) struct layout : RecordBuffer<record_length> {
#define TOPIC_EXPORT_FIELD(name, offset, width)          \
    static constexpr std::size_t name##_offset = offset; \
    static constexpr std::size_t name##_width = width;   \
    FixedText name() {                                   \
        return field(name##_offset, name##_width);       \
    }
#define TOPIC_EXPORT_END_RECORD \
    }                           \
    ;
#include "export/records.def"
#undef TOPIC_EXPORT_RECORD
#undef TOPIC_EXPORT_FIELD
#undef TOPIC_EXPORT_END_RECORD

}  // namespace topic_export
