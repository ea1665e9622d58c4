#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/screen.hpp"

namespace topic_export::platform {

// A key event as the PC keyboard gives it: its key, or the break (VK_CANCEL, Ctrl+Break); nothing
// for a key that gives no key of its own (a modifier alone, a key release).
struct ConsoleKey {
    Key key;
    bool is_break = false;
};
std::optional<ConsoleKey> console_key_of(const KEY_EVENT_RECORD& event);

// The Windows console as the PC's text screen and keyboard: the visible window of the console's
// screen buffer, written as cells with their attributes, and key events with processed input
// off, so that Ctrl+C is a character as on the PC. Ctrl+Break reaches the program through the
// console-control handler, also while it is busy; every other key typed while it is busy stays
// in the console's input for whatever reads next. `restore` gives back the input mode and the
// cursor's shape and visibility.
class WindowsConsole final : public Screen, public Keyboard {
  public:
    // Nothing when the process has no console.
    static std::unique_ptr<WindowsConsole> open();
    ~WindowsConsole() override;
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    void restore();

    int width() const override { return width_; }
    int height() const override { return height_; }
    CellPosition cursor_at_start() const override { return start_cursor_; }
    void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) override;
    void scroll_up(std::uint8_t attribute) override;
    void move_cursor(CellPosition cell) override { wanted_cursor_ = cell; }
    void show_cursor(bool visible) override;
    void flush() override;
    std::optional<CellPosition> cursor_moved() override;

    std::optional<Key> wait_key() override;
    void notice_typing() override {}
    void discard_typed_ahead() override;

  private:
    WindowsConsole(HANDLE input, HANDLE output);
    void take_window();
    void read_events();
    COORD buffer_coord(CellPosition cell) const;
    // The cells put since the last write, one run of a row: written at once when the row's run
    // ends (a put elsewhere, a scroll, a flush), one console call a run.
    void write_pending();
    // The scroll as the console's own: the bottom row's pending run and a line end in one
    // console write. False where that would not leave the cells a scroll leaves.
    bool scroll_by_line_end(std::uint8_t attribute);
    void place_console_cursor(COORD where);

    HANDLE input_;
    HANDLE output_;
    DWORD saved_input_mode_ = 0;
    CONSOLE_CURSOR_INFO saved_cursor_{};
    bool restored_ = false;
    SMALL_RECT window_{};
    SHORT buffer_rows_ = 25;
    // Processed output: the console acts on a CR and an LF written to it.
    bool line_ends_processed_ = false;
    WORD saved_attribute_ = 0x07;
    WORD text_attribute_ = 0x07;
    // Where the console's own cursor stands, when known: only the program moves it.
    std::optional<COORD> console_cursor_;
    int width_ = 80;
    int height_ = 25;
    CellPosition start_cursor_;
    CellPosition wanted_cursor_;
    bool cursor_shown_ = true;
    bool resized_ = false;
    std::deque<Key> keys_;
    CellPosition pending_start_;
    std::vector<CHAR_INFO> pending_;
};

}  // namespace topic_export::platform
