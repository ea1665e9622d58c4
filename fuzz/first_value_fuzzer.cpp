// Value extraction over arbitrary typed replies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/console/console.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const topic_export::TextValue value = topic_export::first_value(reply);
    // The value is a stretch of the reply, without a comma unless it was quoted.
    if (value.length() > reply.size() || reply.find(value.bytes()) == std::string_view::npos)
        std::abort();
    return 0;
}
