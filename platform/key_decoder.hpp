#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/charset.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// Turns the bytes a terminal sends for typed keys into PC keys:
// CR is Enter, DEL and BS are Backspace, ESC alone is Esc, ESC [ D and ESC O D are the Left
// arrow, every other escape sequence (arrows, function keys, Home, End, Alt+key, ...) is a key
// without a character, and a character of the terminal's character set is its code page 437
// byte (0 when there is none).
// The quit byte is the break key and the suspend byte the suspend key, whatever came before
// them; neither becomes a key. ESC ESC is two Esc keys. A character of several bytes waits
// for the rest of them however long they take.
// The most keys typed ahead that a keyboard keeps.
inline constexpr std::size_t typed_ahead_limit = 4096;

// The first of the keys typed ahead, taken from them; nothing when none is left.
std::optional<Key> take_key(std::deque<Key>& keys);

class KeyDecoder {
  public:
    enum class Control : std::uint8_t { none, break_key, suspend_key };

    explicit KeyDecoder(std::optional<std::uint8_t> break_byte,
                        std::optional<std::uint8_t> suspend_byte = std::nullopt,
                        const Charset& charset = Charset::utf8())
        : break_byte_(break_byte), suspend_byte_(suspend_byte), charset_(charset) {}

    // Decoded keys go to `keys`; tells whether the byte was the break or the suspend key.
    Control push(std::uint8_t byte, std::deque<Key>& keys);
    // True while an escape sequence waits for more bytes (an ESC alone waits to be Esc).
    bool waiting() const { return state_ != State::idle && state_ != State::character; }
    // The delay for more bytes of an escape sequence has passed: it is complete as it stands.
    void expire(std::deque<Key>& keys);

  private:
    enum class State { idle, escape, csi, ss3, character };
    void finish_csi(std::uint8_t final_byte, std::deque<Key>& keys);
    // One more byte of a character in the terminal's character set; false when the bytes so far
    // are no character.
    bool take_character(std::uint8_t byte, std::deque<Key>& keys);

    std::optional<std::uint8_t> break_byte_;
    std::optional<std::uint8_t> suspend_byte_;
    const Charset& charset_;
    State state_ = State::idle;
    std::string collected_;
};

}  // namespace topic_export::platform
