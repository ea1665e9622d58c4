/*
 * Turns the input of a run without a terminal into keys, pulling bytes from a source only when no
 * decoded key is left. Bytes pass through two stages: take_encoded settles the encoding and may
 * hold some back in held_, then decode turns what it releases into keys and merges line ends.
 * Encoding, held bytes and line state last between reads, so a character or line end may be split
 * across chunks. A single answer given beforehand runs through the same path, by way of a source
 * that yields its text once.
 */
#include "platform/unattended.hpp"

#include <algorithm>

#include "platform/break_request.hpp"
#include "platform/cp437.hpp"
#include "platform/key_decoder.hpp"

namespace topic_export::platform {

Input UnattendedKeyboard::wait_key() {
    for (;;) {
        // Checked ahead of the queue, so a break wins over keys already decoded.
        if (break_requested()) return Input::break_request();
        if (const auto key = take_key(keys_)) return Input::of(*key);
        const std::optional<std::string> bytes = input_();
        if (!bytes) continue;  // a break request ended the wait
        if (bytes->empty()) {
            // At the end nothing more can complete a held sequence, so the held bytes are settled
            // now.
            decode(take_encoded("", true));
            // Input "ab" without a line end gives a, b, Enter. The source is then asked again, and
            // with line_begun_ false and no keys left the run ends.
            if (line_begun_) {
                keys_.push_back(Key{enter_byte, false});
                line_begun_ = false;
            }
            if (!keys_.empty()) continue;
            // Set before the break is requested, so input_ended() can tell this end from a break
            // that came from elsewhere.
            ended_ = true;
            request_break();  // nobody is left to answer
            continue;
        }
        decode(take_encoded(*bytes, false));
    }
}

std::string UnattendedKeyboard::take_encoded(std::string_view bytes, bool at_end) {
    held_.append(bytes);
    // The mark must be settled first, as the branches below depend on the encoding it sets.
    if (encoding_ == Encoding::undecided && !take_byte_order_mark(at_end)) return "";
    if (encoding_ == Encoding::utf16le || encoding_ == Encoding::utf16be) {
        return take_utf16(at_end);
    }
    if (encoding_ == Encoding::as_given && utf8_when_valid_ && !beyond_ascii_seen_ &&
        !tell_utf8(at_end)) {
        return "";
    }
    std::string text;
    text.swap(held_);
    return text;
}

bool UnattendedKeyboard::take_byte_order_mark(bool at_end) {
    struct Mark {
        std::string_view bytes;
        Encoding encoding;
    };
    constexpr Mark marks[] = {{"\xEF\xBB\xBF", Encoding::utf8},
                              {"\xFF\xFE", Encoding::utf16le},
                              {"\xFE\xFF", Encoding::utf16be}};
    for (const Mark& mark : marks) {
        if (held_.starts_with(mark.bytes)) {
            encoding_ = mark.encoding;
            held_.erase(0, mark.bytes.size());
            // Replaces the host's set for UTF-16 too, because take_utf16 hands on UTF-8.
            characters_.emplace(Charset::utf8());
            return true;
        }
        // A lone EF, or no byte at all, could still become a mark, so encoding_ stays undecided;
        // at the end of input such a beginning counts as ordinary bytes.
        if (!at_end && mark.bytes.starts_with(held_)) return false;  // too few bytes to tell
    }
    encoding_ = Encoding::as_given;
    return true;
}

std::string UnattendedKeyboard::take_utf16(bool at_end) {
    const bool little = encoding_ == Encoding::utf16le;
    auto unit = [&](std::size_t index) {
        const auto first = static_cast<std::uint8_t>(held_[index]);
        const auto second = static_cast<std::uint8_t>(held_[index + 1]);
        return static_cast<std::uint32_t>(little ? first | second << 8 : second | first << 8);
    };
    std::string text;
    std::size_t at = 0;
    while (at + 2 <= held_.size()) {
        std::uint32_t code = unit(at);
        std::size_t used = 2;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (at + 4 > held_.size()) break;  // the low half is still to come
            const std::uint32_t low = unit(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hexadecimal.
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                used = 4;
            } else {
                // Only the unpaired high half is used up; the unit after it is read afresh on the
                // next pass.
                code = 0xFFFD;
            }
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        text += utf8_of(code);
        at += used;
    }
    // An odd byte or a high half without its partner stays for the next chunk; at the end it is
    // dropped.
    held_.erase(0, at);
    if (at_end) held_.clear();
    return text;
}

bool UnattendedKeyboard::tell_utf8(bool at_end) {
    // The first character beyond ASCII decides: valid UTF-8 makes the rest UTF-8 too.
    const auto first =
        std::ranges::find_if(held_, [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; });
    // Pure ASCII reads the same either way, so it is released while the question stays open for
    // later chunks.
    if (first == held_.end()) return true;
    const std::string_view rest(first, held_.end());
    const std::size_t length = utf8_sequence_length(static_cast<std::uint8_t>(rest[0]));
    if (length > rest.size() && !at_end) return false;  // the rest is still to come
    beyond_ascii_seen_ = true;
    if (length >= 2 && length <= rest.size() &&
        Charset::utf8().typed(rest.substr(0, length)).typed == Charset::Typed::whole) {
        encoding_ = Encoding::utf8;
        characters_.emplace(Charset::utf8());
    }
    return true;
}

void UnattendedKeyboard::decode(std::string_view bytes) {
    constexpr Key enter{enter_byte, false};
    constexpr Key backspace{backspace_byte, false};
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Bytes below 0x80 are offered too while a character is being read, since they may belong
        // to it or cut it short.
        if (characters_ && (characters_->reading() || byte >= 0x80) &&
            characters_->take(byte, keys_)) {
            after_cr_ = false;
            line_begun_ = true;
            continue;
        }
        const bool swallowed = after_cr_ && byte == '\n';  // CR LF is one Enter
        // Kept between calls, so a CR ending one chunk still swallows an LF starting the next; CR
        // LF LF is two Enters.
        after_cr_ = byte == '\r';
        if (swallowed) continue;
        line_begun_ = byte != '\r' && byte != '\n';
        if (!line_begun_) {
            keys_.push_back(enter);
        } else if (byte == delete_byte) {
            keys_.push_back(backspace);
        } else {
            keys_.push_back(Key{byte, false});  // BS and ESC edit as the keys do
        }
    }
}

namespace {

// An answer's keyboard owns the character set its keys are read in.
class AnswerKeyboard final : public Keyboard {
  public:
    AnswerKeyboard(std::string text, std::unique_ptr<Charset> characters, bool utf8_when_valid)
        : characters_(std::move(characters)),
          keyboard_(
              [text = std::move(text) + "\n", given = false]() mutable {
                  if (given) return std::optional<std::string>(std::string());
                  given = true;
                  return std::optional<std::string>(text);
              },
              characters_.get(), utf8_when_valid) {}
    Input wait_key() override { return keyboard_.wait_key(); }
    void enter_busy_mode() override {}
    void discard_typed_ahead() override { keyboard_.discard_typed_ahead(); }

  private:
    // Declared before keyboard_, whose constructor receives a pointer to this set.
    std::unique_ptr<Charset> characters_;
    UnattendedKeyboard keyboard_;
};

}  // namespace

// Waiting for a key after the answer's Enter has been taken meets the end of input and requests a
// break.
std::unique_ptr<Keyboard> keyboard_of_answer(std::string text, std::unique_ptr<Charset> characters,
                                             bool utf8_when_valid) {
    return std::make_unique<AnswerKeyboard>(std::move(text), std::move(characters),
                                            utf8_when_valid);
}

}  // namespace topic_export::platform
