#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/charset.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// The most keys typed ahead that a keyboard keeps.
inline constexpr std::size_t typed_ahead_limit = 4096;

// The first of the keys typed ahead, taken from them; nothing when none is left.
std::optional<Key> take_key(std::deque<Key>& keys);

// The keys of characters typed in a character set, byte by byte: a character of several bytes
// waits for the rest of them however long they take, a character without a code page 437 form
// is a key without a character, and so are bytes that are no character.
class TypedCharacters {
  public:
    explicit TypedCharacters(const Charset& charset) : charset_(charset) {}
    // A character has begun and waits for more bytes.
    bool reading() const { return !collected_.empty(); }
    // A byte of 0x80 or above, or any byte while a character is read. False when the byte is no
    // part of the character begun, which then gave a key without a character: the byte is to be
    // taken afresh.
    bool take(std::uint8_t byte, std::deque<Key>& keys);
    // The character begun is dropped.
    void reset() { collected_.clear(); }

  private:
    const Charset& charset_;
    std::string collected_;
};

// A control sequence that is no key (ESC [ parameters final): an answer or a report.
struct TerminalReport {
    std::string parameters;  // the parameter and intermediate bytes, as sent
    char final_byte = 0;
    bool operator==(const TerminalReport&) const = default;
};

// Reads what a terminal sends as its protocol, not as bytes, and turns typed keys into PC keys:
// CR and the keypad's ESC O M are Enter, DEL and BS are Backspace, ESC alone is Esc, ESC [ D
// and ESC O D are the Left arrow, the other key sequences (arrows, function keys, Home, End,
// Alt+key, the Linux console's ESC [ [ A to E, rxvt's $, ^ and @ keys and its ESC [ a to d,
// ...) are a key without a character, and a character of the terminal's character set is its code
// page 437 byte (0 when there is none). CSI, SS3, OSC, DCS, APC, PM and SOS sequences are taken
// whole, across reads, however their bytes are spread in time. What is no key is never one: a
// bracketed paste's markers are dropped (its bytes are typed keys); mouse, focus and colour
// reports, answers and unknown sequences are dropped whole; answers are kept as reports for whoever
// asked. The quit byte is the break key and the suspend byte the suspend key, whatever came before
// them; neither becomes a key. ESC ESC is two Esc keys. A character of several bytes waits
// for the rest of them however long they take.
class KeyDecoder {
  public:
    enum class Control : std::uint8_t { none, break_key, suspend_key };
    // What the decoder waits for under a timer: an ESC that is Esc when nothing follows it soon
    // (or ESC O), or a string sequence that was never ended.
    enum class Pending : std::uint8_t { none, escape, string };

    explicit KeyDecoder(std::optional<std::uint8_t> break_byte,
                        std::optional<std::uint8_t> suspend_byte = std::nullopt,
                        const Charset& charset = Charset::utf8())
        : break_byte_(break_byte), suspend_byte_(suspend_byte), characters_(charset) {}

    // Decoded keys go to `keys`; tells whether the byte was the break or the suspend key.
    Control push(std::uint8_t byte, std::deque<Key>& keys);
    Pending pending() const;
    bool waiting() const { return pending() != Pending::none; }
    // The timer has run out: an ESC alone is Esc, ESC O a key without a character, and an
    // unended string is dropped.
    void expire(std::deque<Key>& keys);
    // The oldest report not yet taken.
    std::optional<TerminalReport> take_report();

  private:
    enum class State {
        idle,
        escape,
        csi,
        ss3,
        linux_function,
        string,
        string_escape,
        mouse,
        character
    };
    // The byte within the sequence begun, by the state it left; false when it ends what came
    // before and starts afresh.
    bool continue_sequence(std::uint8_t byte, std::deque<Key>& keys);
    bool continue_csi(std::uint8_t byte, std::deque<Key>& keys);
    // A byte outside any sequence: a key, or the start of a sequence or a character.
    void start_afresh(std::uint8_t byte, std::deque<Key>& keys);
    void finish_csi(std::uint8_t final_byte, std::deque<Key>& keys);
    void start_escape(std::uint8_t byte, std::deque<Key>& keys);

    std::optional<std::uint8_t> break_byte_;
    std::optional<std::uint8_t> suspend_byte_;
    TypedCharacters characters_;
    State state_ = State::idle;
    std::string collected_;
    int mouse_bytes_left_ = 0;
    std::deque<TerminalReport> reports_;
};

}  // namespace topic_export::platform
