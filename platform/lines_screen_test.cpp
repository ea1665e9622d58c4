// The screen of lines of a terminal without cursor addressing: a reply's row is shown live as it
// is typed, and the rows it passes stand as they were shown.
#include "platform/lines_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/console/console.hpp"
#include "testing/memory_console.hpp"
#include "testing/typed_keys.hpp"

namespace topic_export::platform {
namespace {

// What the terminal is sent while `keys` answer the first question.
std::string shown_while_typed(std::string_view keys) {
    std::string shown;
    LinesScreen screen(
        Charset::utf8(), [&](std::string_view text) { shown += text; }, true);
    testing::ScriptedKeyboard keyboard(testing::typed(keys));
    Console console(screen, keyboard);
    console.ask_text(TextValue("Path to MORQ Directory? "));
    screen.finish();
    return shown;
}

TEST(LinesScreen, AReplyIsShownAsItIsTyped) {
    const std::string prompt = "Path to MORQ Directory? ";
    struct Case {
        const char* what;
        std::string keys;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"an erased character is taken off the terminal's line", "AB\bC\r", prompt + "AB\b \bC\n"},
        // The prompt's 24 characters and 60 of the reply: 56 fill the first row, 4 go on.
        {"a reply that runs on to the next row leaves the row it filled whole",
         std::string(60, 'X') + "\r", prompt + std::string(56, 'X') + "\n" + "XXXX\n"},
        // The blank shown and the blank left where it was erased look the same: the terminal's
        // cursor must go back all the same.
        {"an erased blank is taken off too", "A \b\r", prompt + "A \b \b\n"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(shown_while_typed(test.keys), test.shown) << test.what;
    }
}

}  // namespace
}  // namespace topic_export::platform
