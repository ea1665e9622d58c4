/*
 * Turns a text into keys, in order; a two-byte UTF-8 character therefore gives two.
 */
#include "testing/typed_keys.hpp"

namespace topic_export::testing {

std::vector<platform::Key> typed(std::string_view text) {
    std::vector<platform::Key> keys;
    for (const char c : text) keys.push_back(platform::Key{static_cast<std::uint8_t>(c), false});
    return keys;
}

}  // namespace topic_export::testing
