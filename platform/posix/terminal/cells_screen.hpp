/*
 * Presents a PosixTerminal as a Screen by passing each call straight to it. The adapter holds no
 * state of its own, so sizes, cursor and pending output are the terminal's, and whatever the
 * terminal's keyboard side changes shows here at once.
 */
#pragma once

#include "platform/posix/terminal/terminal.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// The PC's text screen on a terminal that places its cursor: its cells are the terminal's.
class CellsScreen final : public Screen {
  public:
    explicit CellsScreen(PosixTerminal& terminal) : terminal_(terminal) {}

    int width() const override { return terminal_.width(); }
    int height() const override { return terminal_.height(); }
    CellPosition cursor_at_start() const override { return terminal_.cursor_at_start(); }
    void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) override {
        terminal_.put(cell, bytes, attribute);
    }
    void scroll_up(std::uint8_t attribute) override { terminal_.scroll_up(attribute); }
    void move_cursor(CellPosition cell) override { terminal_.move_cursor(cell); }
    void show_cursor(bool visible) override { terminal_.show_cursor(visible); }
    void flush() override { terminal_.flush(); }
    std::optional<CellPosition> ask_cursor_if_changed() override {
        return terminal_.ask_cursor_if_changed();
    }

  private:
    // Not owned: the terminal must outlive this screen, so an owner of both declares the terminal
    // first, as members are destroyed in reverse order.
    PosixTerminal& terminal_;
};

}  // namespace topic_export::platform
