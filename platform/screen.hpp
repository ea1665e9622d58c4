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
    // Where the display's cursor stands, when something outside the program moved it (the
    // window was resized, the program was stopped and continued) since the last question.
    virtual std::optional<CellPosition> cursor_moved() { return std::nullopt; }
    // The program was stopped and continued: whatever ran meanwhile may have written over the
    // question being answered, which is to be shown again where the cursor now stands. Told
    // once.
    virtual bool continued() { return false; }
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

class Keyboard {
  public:
    virtual ~Keyboard() = default;
    // Waits as long as it takes; gives nothing when a break request ends the wait, or when the
    // program was continued after a stop (the screen's `continued`).
    virtual std::optional<Key> wait_key() = 0;
    // The program is busy: the break key must still be noticed without waiting, and every other
    // key typed meanwhile is kept for the next question (or for whatever runs after the program).
    virtual void notice_typing() = 0;
    virtual void discard_typed_ahead() = 0;
};

}  // namespace topic_export::platform
