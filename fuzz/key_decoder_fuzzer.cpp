// The key decoder over arbitrary terminal input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    topic_export::platform::KeyDecoder decoder(std::uint8_t{0x1C}, std::uint8_t{0x1A});
    std::deque<topic_export::platform::Key> keys;
    std::size_t breaks = 0;
    for (std::size_t at = 0; at < size; ++at) {
        if (decoder.push(data[at], keys) != topic_export::platform::KeyDecoder::Control::none)
            ++breaks;
    }
    decoder.expire(keys);
    // Every byte makes at most one key or break, and nothing is left waiting.
    if (keys.size() + breaks > size || decoder.waiting()) std::abort();
    for (const auto& key : keys) {
        if (key.left_arrow && key.byte != 0) std::abort();
    }
    return 0;
}
