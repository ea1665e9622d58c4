// Where the dialogue starts from the cursor the terminal has when the program starts.
#include "platform/posix/terminal/start.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace topic_export::platform {
namespace {

TEST(DialogueStart, ACursorInTheLastColumnStartsTheDialogueOnTheNextRow) {
    struct Case {
        const char* what;
        CellPosition cursor;
        CellPosition cell;
        bool scrolls;
        bool moved;
    };
    const std::vector<Case> cases{
        {"a cursor within its row stays", {12, 5}, {12, 5}, false, false},
        {"the first column stays", {1, 25}, {1, 25}, false, false},
        // The earlier output's wrap is pending: on the PC its character moved the cursor on.
        {"the last column goes to the next row", {80, 5}, {1, 6}, false, true},
        {"the last column of the bottom row scrolls", {80, 25}, {1, 25}, true, true},
    };
    for (const Case& test : cases) {
        const DialogueStart start = dialogue_start(test.cursor, 80, 25);
        EXPECT_EQ(start.cell, test.cell) << test.what;
        EXPECT_EQ(start.scrolls, test.scrolls) << test.what;
        EXPECT_EQ(start.moved, test.moved) << test.what;
    }
    // A screen one column wide has no pending wrap to tell.
    EXPECT_EQ(dialogue_start({1, 3}, 1, 25).cell, (CellPosition{1, 3}));
}

}  // namespace
}  // namespace topic_export::platform
