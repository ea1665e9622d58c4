#pragma once

#include <termios.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/key_decoder.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// The controlling terminal as the PC's text screen and keyboard. It is put into raw mode when
// opened; `restore` gives back its settings exactly, its cursor's visibility and its colours.
class Terminal final : public Screen, public Keyboard {
  public:
    // How long the terminal may take to report the cursor at start.
    static constexpr std::chrono::milliseconds answer_bound{500};
    // How long an ESC waits for the rest of a sequence before it counts as the Esc key.
    static constexpr std::chrono::milliseconds escape_delay{50};

    // Nothing when the process has no controlling terminal.
    static std::unique_ptr<Terminal> open();
    // A terminal on a descriptor, which it takes over when `owned` (nothing when it is none).
    static std::unique_ptr<Terminal> open_on(int fd, bool owned = true);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    void restore();

    int width() const override { return width_; }
    int height() const override { return height_; }
    CellPosition cursor_at_start() const override { return start_cursor_; }
    void put(CellPosition cell, std::uint8_t byte, std::uint8_t attribute) override;
    void scroll_up(std::uint8_t attribute) override;
    void move_cursor(CellPosition cell) override { wanted_cursor_ = cell; }
    void show_cursor(bool visible) override;
    void flush() override;

    std::optional<Key> wait_key() override;
    void notice_typing() override;
    void discard_typed_ahead() override;

    // How often a busy program looks at the keyboard for the break key.
    static constexpr std::chrono::milliseconds typing_check_interval{5};

  private:
    Terminal(int fd, const termios& saved, bool owned);
    void ask_start_state();
    void take_input(const std::string& bytes);
    bool read_input();
    void set_pen(std::uint8_t attribute);
    void place(CellPosition cell);

    int fd_;
    bool owned_;
    termios saved_;
    bool restored_ = false;
    int width_ = 80;
    int height_ = 25;
    CellPosition start_cursor_;
    bool visible_at_start_ = true;

    std::string out_;
    std::optional<CellPosition> terminal_cursor_;  // unknown after a write into the last column
    CellPosition wanted_cursor_;
    bool cursor_shown_ = true;
    std::optional<std::uint8_t> pen_;

    KeyDecoder decoder_;
    std::deque<Key> keys_;
    std::chrono::steady_clock::time_point typing_checked_;
};

// Gives the terminal its settings back from a signal handler (async-signal-safe).
void restore_terminal_in_emergency() noexcept;

}  // namespace topic_export::platform
