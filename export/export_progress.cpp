/*
 * Picks the phrase for the report of an interrupted run; a non-empty topic wins, so the exporter
 * must clear it between topics.
 */
#include "export/export_progress.hpp"

namespace topic_export {

std::string ExportProgress::words(std::string_view question) const {
    if (!topic.empty()) {
        return "while exporting " + topic + ": " + std::to_string(written) + " of " +
               std::to_string(count) + " listing lines written";
    }
    if (!question.empty()) return "at the question \"" + std::string(question) + "\"";
    return "after " + std::to_string(topics_done) + " topics exported";
}

}  // namespace topic_export
