#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.hpp"
#include "platform/key_decoder.hpp"
#include "platform/lines_screen.hpp"
#include "platform/machine.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// The keyboard of a run without a terminal: each byte of the input is one key, with no escape
// sequences. A line feed, a CR or CR LF is Enter, BS and DEL erase the last character, ESC the
// whole reply, and every other byte is that character. A last line without its line end is a
// line all the same, as text tools count it; where the input ends before a reply has begun, the
// run ends as the break does.
// A replies file as an editor writes it: a byte-order mark at its start (UTF-8, UTF-16 LE or
// BE) says its encoding and is no character. Without one the bytes are in the host's character
// set, or, where `utf8_when_valid` (Windows, whose editors write UTF-8 by default), in UTF-8
// when its first character beyond ASCII is valid UTF-8.
class UnattendedKeyboard final : public Keyboard {
  public:
    // More bytes of the input: some, none at its end, or nothing when a break request ended
    // the wait.
    using Source = std::function<std::optional<std::string>()>;

    // `characters`: the character set the bytes are typed in (nothing: each byte is the code
    // page 437 byte it is).
    UnattendedKeyboard(Source input, const Charset* characters, bool utf8_when_valid)
        : input_(std::move(input)), utf8_when_valid_(utf8_when_valid) {
        if (characters != nullptr) characters_.emplace(*characters);
    }

    Input wait_key() override;
    void enter_busy_mode() override {}
    void discard_typed_ahead() override { keys_.clear(); }
    bool input_ended() const { return ended_; }

  private:
    enum class Encoding : std::uint8_t { undecided, as_given, utf8, utf16le, utf16be };
    // The bytes of the input in the encoding the keys are read in; some may wait for more.
    std::string take_encoded(std::string_view bytes, bool at_end);
    // The byte-order mark the input begins with, if any, decides its encoding; false while too
    // few bytes came to tell.
    bool take_byte_order_mark(bool at_end);
    // The held UTF-16 bytes as UTF-8, but for half a character still to come.
    std::string take_utf16(bool at_end);
    // Input without a mark: its first character beyond ASCII tells whether it is UTF-8; false
    // while that character's rest is still to come.
    bool tell_utf8(bool at_end);
    void decode(std::string_view bytes);

    Source input_;
    bool utf8_when_valid_;
    Encoding encoding_ = Encoding::undecided;
    bool beyond_ascii_seen_ = false;
    std::string held_;
    std::optional<TypedCharacters> characters_;
    std::deque<Key> keys_;
    bool after_cr_ = false;
    bool line_begun_ = false;  // a key was typed since the last Enter
    bool ended_ = false;
};

// The keys of a question's answer given beforehand (`text`, one line), read as a replies file's
// line is: in the character set `characters` (nothing: each byte is the code page 437 byte it
// is), UTF-8 where `utf8_when_valid` and the text is valid UTF-8.
std::unique_ptr<Keyboard> keyboard_of_answer(std::string text, std::unique_ptr<Charset> characters,
                                             bool utf8_when_valid);

// The console of a run without a terminal: the screen on a host's output, the keys from its
// input, both in a character set of the host's.
class UnattendedDevice final : public ConsoleDevice {
  public:
    // The replies are read in the same character set, unless `replies_as_bytes` (the C locale,
    // whose bytes above 127 stay the code page 437 bytes they are).
    // `replies_charset`: the replies' own, where they are read in another than the screen's.
    UnattendedDevice(std::unique_ptr<Charset> charset, LinesScreen::Output output,
                     UnattendedKeyboard::Source input, bool replies_as_bytes,
                     bool utf8_when_valid = false,
                     std::unique_ptr<Charset> replies_charset = nullptr)
        : charset_(std::move(charset)),
          replies_charset_(std::move(replies_charset)),
          screen_(*charset_, std::move(output)),
          keyboard_(std::move(input),
                    replies_as_bytes   ? nullptr
                    : replies_charset_ ? replies_charset_.get()
                                       : charset_.get(),
                    utf8_when_valid) {}
    Screen& screen() override { return screen_; }
    Keyboard& keyboard() override { return keyboard_; }
    void restore() override { screen_.finish(); }
    void note_failure_report() override { screen_.mark_failure_report(failure_prefix_); }
    // What a failure report's lines start with: "<3>" where standard output is the journal,
    // which takes that as their priority (err).
    void set_failure_prefix(std::string prefix) { failure_prefix_ = std::move(prefix); }
    bool unattended() const override { return true; }
    bool input_ended() const override { return keyboard_.input_ended(); }

  private:
    std::unique_ptr<Charset> charset_;
    std::unique_ptr<Charset> replies_charset_;
    LinesScreen screen_;
    UnattendedKeyboard keyboard_;
    std::string failure_prefix_;
};

}  // namespace topic_export::platform
