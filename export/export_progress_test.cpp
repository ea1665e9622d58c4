/*
 * Checks the progress phrase for each branch of words(), including a topic that is under way while
 * a question is given too.
 */
#include "export/export_progress.hpp"

#include <gtest/gtest.h>

namespace topic_export {
namespace {

// The topic under way comes before the question, the question before the topics done.
TEST(ExportProgress, SaysWhatWasUnderWay) {
    struct Case {
        const char* topic;
        std::int32_t written;
        std::int32_t count;
        int topics_done;
        const char* question;
        const char* words;
    };
    // The second case has both a topic and a question, and the topic wins even with 0 lines
    // written.
    const Case cases[] = {
        {"FILES", 3015, 32767, 1, "", "while exporting FILES: 3015 of 32767 listing lines written"},
        {"FILES", 0, 3, 0, "Q? ", "while exporting FILES: 0 of 3 listing lines written"},
        {"", 0, 0, 0, "Path to MORQ Directory? ", "at the question \"Path to MORQ Directory? \""},
        {"", 0, 0, 2, "", "after 2 topics exported"},
    };
    for (const Case& test : cases) {
        // The values are matched by member order, so swapping the integer members of
        // ExportProgress would still compile but mix up the counts.
        const ExportProgress progress{test.topic, test.written, test.count, test.topics_done};
        EXPECT_EQ(progress.words(test.question), test.words);
    }
}

}  // namespace
}  // namespace topic_export
