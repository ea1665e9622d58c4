// The screen of lines of a terminal without cursor addressing: a reply's row is shown live as it
// is typed, and the rows it passes stand as they were shown.
#include "platform/lines_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "services/console/console.hpp"
#include "testing/memory_console.hpp"
#include "testing/typed_keys.hpp"

namespace topic_export::platform {
namespace {

TEST(LinesScreen, AReplyThatRunsOnToTheNextRowLeavesTheRowItFilledAsShown) {
    std::string shown;
    LinesScreen screen(
        Charset::utf8(), [&](std::string_view text) { shown += text; }, true);
    // The prompt's 24 characters and 60 of the reply: 56 fill the first row, 4 go on the next.
    testing::ScriptedKeyboard keyboard(testing::typed(std::string(60, 'X') + "\r"));
    Console console(screen, keyboard);
    EXPECT_EQ(console.ask_text(TextValue("Path to MORQ Directory? ")).bytes(),
              std::string(60, 'X'));
    screen.finish();
    EXPECT_EQ(shown, "Path to MORQ Directory? " + std::string(56, 'X') + "\n" +
                         std::string(4, 'X') + "\n");
}

}  // namespace
}  // namespace topic_export::platform
