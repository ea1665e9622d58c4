#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/screen.hpp"

namespace topic_export::platform {

// Turns the bytes a terminal sends for typed keys into PC keys:
// CR is Enter, DEL and BS are Backspace, ESC alone is Esc, ESC [ D and ESC O D are the Left
// arrow, every other escape sequence (arrows, function keys, Home, End, Alt+key, ...) is a key
// without a character, and a UTF-8 character is its code page 437 byte (0 when there is none).
// The quit byte is the break key; it never becomes a key.
class KeyDecoder {
  public:
    explicit KeyDecoder(std::optional<std::uint8_t> break_byte) : break_byte_(break_byte) {}

    // Decoded keys go to `keys`; gives true when the byte was the break key.
    bool push(std::uint8_t byte, std::deque<Key>& keys);
    // True while a sequence waits for more bytes (an ESC alone waits to be Esc).
    bool waiting() const { return state_ != State::idle; }
    // The delay for more bytes has passed: whatever waits is complete as it stands.
    void expire(std::deque<Key>& keys);

  private:
    enum class State { idle, escape, csi, ss3, utf8 };
    void finish_csi(std::uint8_t final_byte, std::deque<Key>& keys);

    std::optional<std::uint8_t> break_byte_;
    State state_ = State::idle;
    std::string collected_;
    std::size_t utf8_needed_ = 0;
};

}  // namespace topic_export::platform
