#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/charset.hpp"
#include "platform/key_decoder.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// What the terminal sends, taken byte by byte: the keys typed, and the answers to the program's
// questions (where the cursor stands, whether it is visible), which are never keys. The quit
// key requests the break; the suspend key is noted, to be acted on where no output is half
// written. It reads nothing itself: it is fed what was read.
class TerminalInput {
  public:
    // `enter_was_line_feed`: keys typed before the start went through the terminal's own line
    // handling (ICRNL), which made Enter a line feed.
    TerminalInput(std::optional<std::uint8_t> quit_byte, std::optional<std::uint8_t> suspend_byte,
                  const Charset& charset, bool enter_was_line_feed)
        : decoder_(quit_byte, suspend_byte, charset), enter_was_line_feed_(enter_was_line_feed) {}

    // Bytes read from the terminal; answers are clamped to the screen's size. `more_waiting`:
    // more bytes were waiting to be read after these (they came together, as pasted bytes do).
    void take(std::string_view bytes, int width, int height, bool more_waiting = false);

    // From the start until it ends a line feed is Enter and the quit key a request to end.
    void start_began() { starting_ = true; }
    void start_ended() { starting_ = false; }
    // At the start the terminal is asked whether the cursor is visible, then where it stands.
    void asked_at_start();
    // The terminal is asked where the cursor stands.
    void asked_for_cursor();
    bool answers_due() const { return cursor_answers_due_ > 0 || mode_answers_due_ > 0; }
    std::chrono::steady_clock::time_point asked_at() const { return asked_at_; }
    bool cursor_answered() const { return answered_cursor_.has_value(); }
    // The cursor's position as the terminal answered, taken once.
    std::optional<CellPosition> take_cursor_answer();
    // The cursor's visibility as the terminal answered (DECRPM: 1, 3 set; 2, 4 reset).
    std::optional<int> visibility_answer() const { return answered_visibility_; }

    // A sequence waits for its next byte, at most `pending_patience`; then `expire`.
    bool waiting() const { return decoder_.waiting(); }
    std::chrono::milliseconds pending_patience() const;
    void expire() { decoder_.expire(keys_); }

    std::optional<Key> take_key() { return platform::take_key(keys_); }
    // Every key typed ahead and any sequence begun are dropped.
    void discard();
    // A line feed came with an Enter's CR (a terminal or a paste that ends lines with CR LF).
    bool enter_brings_line_feed() const { return enter_brought_line_feed_; }
    // The suspend key was pressed since the last look.
    bool suspend_due() const { return suspend_due_; }
    void suspend_taken() { suspend_due_ = false; }

  private:
    void feed(std::string_view bytes, bool more_waiting);

    KeyDecoder decoder_;
    bool enter_was_line_feed_;
    std::deque<Key> keys_;
    bool starting_ = false;
    std::chrono::steady_clock::time_point asked_at_{};  // when the terminal was last asked
    int cursor_answers_due_ = 0;
    int mode_answers_due_ = 0;
    std::optional<CellPosition> answered_cursor_;
    std::optional<int> answered_visibility_;
    bool suspend_due_ = false;
    bool pasted_cr_ = false;  // the last byte taken was a CR that came with more bytes
    bool enter_brought_line_feed_ = false;
};

}  // namespace topic_export::platform
