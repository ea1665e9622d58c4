#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace topic_export {

// How far the export got, for the report of a run that a signal cut short.
struct ExportProgress {
    std::string topic;         // the topic being exported; empty between topics
    std::int32_t written = 0;  // its listing lines written
    std::int32_t count = 0;    // its entries
    int topics_done = 0;

    // The topic under way, else the question being answered (`question`, empty when none),
    // else the topics exported.
    std::string words(std::string_view question) const;
};

}  // namespace topic_export
