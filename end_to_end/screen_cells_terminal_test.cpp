// Every cell of a real terminal emulator against the console's own model of the screen, while a
// reply is typed and edited: letters, glyphs beyond ASCII, keys without a character, erasing
// keys, at many sizes and start rows, and at the last column of the bottom row.
#include <gtest/gtest.h>

#include <random>

#include "platform/break_request.hpp"
#include "platform/cp437.hpp"
#include "services/console/console.hpp"
#include "testing/memory_console.hpp"
#include "testing/posix/session.hpp"

namespace topic_export::testing {
namespace {

using platform::Key;

// A key as the terminal sends it and as the console takes it.
struct TypedKey {
    std::string sent;
    Key key;
};

const TypedKey letter{"z", Key{'z', false}};
const TypedKey umlaut{"\xC3\xA4", Key{0x84, false}};   // ä
const TypedKey function_key{"\x1bOP", Key{0, false}};  // F1: no character, a NUL
const TypedKey backspace{"\x7f", Key{0x08, false}};
const TypedKey left{"\x1b[D", Key{0, true}};
const TypedKey escape{"\x1b", Key{0x1b, false}};

const TextValue& first_prompt() {
    static const TextValue prompt("Path to MORQ Directory? ");
    return prompt;
}

// The screen as the console's own rules make it after the first `count` keys of the reply.
struct ModelScreen {
    std::vector<std::string> rows;  // UTF-8, trailing blanks dropped
    platform::CellPosition cursor;
};

ModelScreen model_after(int width, int height, int start_row, const std::vector<TypedKey>& keys,
                        std::size_t count) {
    testing::MemoryScreen screen(width, height, {1, start_row});
    std::vector<Key> given;
    for (std::size_t index = 0; index < count; ++index) given.push_back(keys[index].key);
    testing::ScriptedKeyboard keyboard(given);
    Console console(screen, keyboard);
    try {
        console.ask_text(first_prompt());  // the keys run out: a break ends the reply
    } catch (const BreakEnd&) {
    }
    platform::clear_every_request();
    ModelScreen model;
    for (int row = 1; row <= height; ++row) {
        std::string text;
        for (int column = 1; column <= width; ++column) {
            text += platform::cp437_glyph(screen.cell(column, row).byte);
        }
        // A NUL shows as a blank, as every glyph for it does.
        std::string shown;
        for (const char c : text) shown += c == '\0' ? ' ' : c;
        shown.erase(shown.find_last_not_of(' ') + 1);
        model.rows.push_back(shown);
    }
    model.cursor = screen.cursor();
    return model;
}

bool matches(const TerminalEmulator& terminal, const ModelScreen& model) {
    for (std::size_t row = 0; row < model.rows.size(); ++row) {
        if (terminal.row_text(static_cast<int>(row) + 1) != model.rows[row]) return false;
    }
    return terminal.cursor_column() == model.cursor.column &&
           terminal.cursor_row() == model.cursor.row;
}

std::string shown(const ModelScreen& model) {
    std::string text;
    for (const auto& row : model.rows) text += row + "\n";
    return text + "cursor " + std::to_string(model.cursor.column) + "," +
           std::to_string(model.cursor.row);
}

// Types the keys one by one; after each, the emulator's screen must become the model's.
void type_and_compare(int width, int height, int start_row, const std::vector<TypedKey>& keys,
                      const std::string& name) {
    TerminalEmulator::Options options;
    options.program = TOPIC_EXPORT_BINARY;
    options.width = width;
    options.height = height;
    for (int row = 1; row < start_row; ++row) options.earlier_output += "\r\n";
    TerminalEmulator terminal(options);
    ASSERT_TRUE(terminal.wait_for_screen_text(first_question)) << name;
    for (std::size_t count = 1; count <= keys.size(); ++count) {
        terminal.type(keys[count - 1].sent);
        // A typist's pause after Esc: a key right after it would make it Alt+key.
        if (keys[count - 1].sent == escape.sent) terminal.pump_for(150ms);
        const ModelScreen model = model_after(width, height, start_row, keys, count);
        EXPECT_TRUE(terminal.pump_until([&] { return matches(terminal, model); }))
            << name << ", after key " << count << "\nterminal:\n"
            << terminal.screen_text() << "cursor " << terminal.cursor_column() << ","
            << terminal.cursor_row() << "\nmodel:\n"
            << shown(model);
    }
    terminal.type(quit_key);
    EXPECT_EQ(terminal.wait_for_exit(), 0) << name;
}

TEST(ScreenCells, AGlyphBeyondAsciiInTheLastColumnOfTheBottomRowIsErasedInPlace) {
    // The prompt's 24 cells and 55 letters leave the 80th column for the last key.
    for (const TypedKey& last : {umlaut, function_key}) {
        std::vector<TypedKey> keys(55, letter);
        keys.push_back(last);
        keys.push_back(backspace);
        keys.push_back(letter);
        type_and_compare(80, 25, 25, keys, "last key " + last.sent);
    }
}

TEST(ScreenCells, RandomReplyEditingMatchesTheConsolesModelCellForCell) {
    const std::vector<std::pair<const TypedKey*, int>> weighted{
        {&letter, 5}, {&umlaut, 4}, {&function_key, 2}, {&backspace, 4}, {&left, 3}, {&escape, 1},
    };
    std::vector<int> weights;
    for (const auto& [key, weight] : weighted) weights.push_back(weight);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const int width = std::uniform_int_distribution<int>(25, 40)(random);
        const int height = std::uniform_int_distribution<int>(2, 10)(random);
        // The bottom row most of the time: where the scroll rules bite.
        const int start_row = std::bernoulli_distribution(0.75)(random)
                                  ? height
                                  : std::uniform_int_distribution<int>(1, height)(random);
        std::discrete_distribution<std::size_t> which(weights.begin(), weights.end());
        std::vector<TypedKey> keys;
        for (int count = 0; count < 100; ++count) keys.push_back(*weighted[which(random)].first);
        type_and_compare(width, height, start_row, keys,
                         "seed " + std::to_string(seed) + ", " + std::to_string(width) + "x" +
                             std::to_string(height) + " from row " + std::to_string(start_row));
    }
}

}  // namespace
}  // namespace topic_export::testing
