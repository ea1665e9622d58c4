#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "platform/screen.hpp"

namespace topic_export::testing {

using platform::CellPosition;
using platform::Key;

// Test support for every host. A screen held in memory: cells with attributes, the display's cursor
// and its visibility.
class MemoryScreen final : public platform::Screen {
  public:
    struct Cell {
        std::uint8_t byte = ' ';
        std::uint8_t attribute = 7;
    };

    MemoryScreen(int width, int height, CellPosition start);

    int width() const override { return width_; }
    int height() const override { return height_; }
    CellPosition cursor_at_start() const override { return start_; }
    void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) override;
    void scroll_up(std::uint8_t attribute) override;
    void move_cursor(CellPosition cell) override { cursor_ = cell; }
    void show_cursor(bool visible) override { visible_ = visible; }
    void flush() override {}

    const Cell& cell(int column, int row) const;
    // The bytes of a row, from column 1 to the last non-blank cell.
    std::string row_text(int row) const;
    CellPosition cursor() const { return cursor_; }
    bool cursor_visible() const { return visible_; }
    int scrolls() const { return scrolls_; }

  private:
    int width_;
    int height_;
    CellPosition start_;
    CellPosition cursor_;
    bool visible_ = true;
    int scrolls_ = 0;
    std::vector<Cell> cells_;
};

// Keys given in advance; when they run out, or at a chosen key, a break is requested.
class ScriptedKeyboard final : public platform::Keyboard {
  public:
    explicit ScriptedKeyboard(std::vector<Key> keys) : keys_(keys.begin(), keys.end()) {}

    platform::Input wait_key() override;
    void enter_busy_mode() override {}
    void discard_typed_ahead() override { keys_.clear(); }
    std::size_t keys_left() const { return keys_.size(); }

  private:
    std::deque<Key> keys_;
};

// A console on a memory screen with scripted keys; giving it back is noted in `restored`.
class MemoryConsole final : public platform::ConsoleDevice {
  public:
    MemoryConsole(MemoryScreen& screen, std::vector<Key> keys, bool* restored = nullptr)
        : screen_(screen), keyboard_(std::move(keys)), restored_(restored) {}
    platform::Screen& screen() override { return screen_; }
    platform::Keyboard& keyboard() override { return keyboard_; }
    void restore() override {
        if (restored_ != nullptr) *restored_ = true;
    }

  private:
    MemoryScreen& screen_;
    ScriptedKeyboard keyboard_;
    bool* restored_;
};

}  // namespace topic_export::testing
