#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace topic_export::platform {

struct CellPosition {
    int column = 1;  // 1 to width
    int row = 1;     // 1 to height
    bool operator==(const CellPosition&) const = default;
};

// A text screen of character cells. The console decides every position; a screen only shows
// what it is told.
class Screen {
  public:
    virtual ~Screen() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual CellPosition cursor_at_start() const = 0;
    // Bytes into consecutive cells of one row, from `cell` on; they never pass its last column.
    virtual void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) = 0;
    // Every row moves up one, the top row is lost, the bottom row becomes blanks.
    virtual void scroll_up(std::uint8_t attribute) = 0;
    virtual void move_cursor(CellPosition cell) = 0;
    virtual void show_cursor(bool visible) = 0;
    // Everything put so far is on the display.
    virtual void flush() = 0;
    // When something outside the program changed the display since the last look (the window
    // was resized, the program was stopped and continued), asks where its cursor stands now,
    // waiting a while for the answer; nothing when it did not change.
    virtual std::optional<CellPosition> ask_cursor_if_changed() { return std::nullopt; }
};

// A key as the PC keyboard gives it: its character byte (0 for a key without one), and whether
// it is the Left arrow, the one key without a character that edits a reply.
struct Key {
    std::uint8_t byte = 0;
    bool left_arrow = false;
    bool operator==(const Key&) const = default;
};

// The character bytes of the keys that edit a reply, as the PC keyboard gives them, and of the
// keys that come near them: Ctrl+Enter (the line feed) and Ctrl+Backspace (DEL), which a
// terminal sends for Backspace.
inline constexpr std::uint8_t enter_byte = 0x0D;
inline constexpr std::uint8_t backspace_byte = 0x08;
inline constexpr std::uint8_t escape_byte = 0x1B;
inline constexpr std::uint8_t line_feed_byte = 0x0A;
inline constexpr std::uint8_t delete_byte = 0x7F;
// The Left arrow, and a key without a character (a function key, Alt with a key).
inline constexpr Key left_arrow_key{0, true};
inline constexpr Key no_character_key{0, false};

// What ended a wait for a key: the key typed, a break request (or a request to end), or the
// program was continued after a stop while the question was asked: whatever ran meanwhile may
// have written over the question, which is to be shown again where the cursor now stands.
struct Input {
    enum class Kind : std::uint8_t { key, break_request, continued };
    Kind kind = Kind::key;
    Key key{};

    static Input of(Key key) { return Input{Kind::key, key}; }
    static Input break_request() { return Input{Kind::break_request, {}}; }
    static Input continued() { return Input{Kind::continued, {}}; }
    // A key typed, or nothing.
    std::optional<Key> typed() const {
        return kind == Kind::key ? std::optional<Key>(key) : std::nullopt;
    }
    bool operator==(const Input&) const = default;
};

class Keyboard {
  public:
    virtual ~Keyboard() = default;
    // Waits as long as it takes, for a key or whatever else ends the wait.
    virtual Input wait_key() = 0;
    // The program is busy from here on: the terminal is put into its busy mode, in which the
    // break key is still noticed without waiting, and every other key typed meanwhile is kept
    // for the next question (or for whatever runs after the program).
    virtual void enter_busy_mode() = 0;
    virtual void discard_typed_ahead() = 0;
};

}  // namespace topic_export::platform
