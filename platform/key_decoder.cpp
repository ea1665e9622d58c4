#include "platform/key_decoder.hpp"

namespace topic_export::platform {
namespace {

constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t del = 0x7F;
constexpr Key no_character{0, false};
constexpr Key left_arrow{0, true};

}  // namespace

std::optional<Key> take_key(std::deque<Key>& keys) {
    if (keys.empty()) return std::nullopt;
    const Key key = keys.front();
    keys.pop_front();
    return key;
}

KeyDecoder::Control KeyDecoder::push(std::uint8_t byte, std::deque<Key>& keys) {
    // The break and suspend keys act at once, also in the middle of a sequence.
    if (break_byte_ && byte == *break_byte_) {
        state_ = State::idle;
        return Control::break_key;
    }
    if (suspend_byte_ && byte == *suspend_byte_) {
        state_ = State::idle;
        return Control::suspend_key;
    }
    switch (state_) {
        case State::idle:
            break;
        case State::escape:
            if (byte == escape) {
                keys.push_back(Key{escape, false});  // the first was Esc; this one waits
            } else if (byte == '[') {
                state_ = State::csi;
                collected_.clear();
            } else if (byte == 'O') {
                state_ = State::ss3;
            } else {
                keys.push_back(no_character);  // Alt with a key
                state_ = State::idle;
            }
            return Control::none;
        case State::ss3:
            keys.push_back(byte == 'D' ? left_arrow : no_character);
            state_ = State::idle;
            return Control::none;
        case State::csi:
            if (byte >= 0x20 && byte <= 0x3F) {
                collected_.push_back(static_cast<char>(byte));
                return Control::none;
            }
            state_ = State::idle;
            if (byte >= 0x40 && byte <= 0x7E) {
                finish_csi(byte, keys);
                return Control::none;
            }
            keys.push_back(no_character);  // a broken sequence; the byte starts afresh
            break;
        case State::character:
            if (take_character(byte, keys)) return Control::none;
            // What came before is no character; this byte starts afresh.
            collected_.clear();
            keys.push_back(no_character);
            break;
    }

    if (byte == escape) {
        state_ = State::escape;
    } else if (byte == del) {
        keys.push_back(Key{backspace, false});
    } else if (byte < 0x80) {
        keys.push_back(Key{byte, false});
    } else {
        collected_.clear();
        if (!take_character(byte, keys)) keys.push_back(no_character);
    }
    return Control::none;
}

bool KeyDecoder::take_character(std::uint8_t byte, std::deque<Key>& keys) {
    collected_.push_back(static_cast<char>(byte));
    const Charset::TypedCharacter character = charset_.typed(collected_);
    state_ = character.typed == Charset::Typed::partial ? State::character : State::idle;
    if (character.typed == Charset::Typed::whole) keys.push_back(Key{character.byte, false});
    return character.typed != Charset::Typed::invalid;
}

void KeyDecoder::finish_csi(std::uint8_t final_byte, std::deque<Key>& keys) {
    const bool plain = collected_.empty() || collected_ == "1";
    keys.push_back(final_byte == 'D' && plain ? left_arrow : no_character);
}

void KeyDecoder::expire(std::deque<Key>& keys) {
    if (!waiting()) return;
    keys.push_back(state_ == State::escape ? Key{escape, false} : no_character);
    state_ = State::idle;
}

}  // namespace topic_export::platform
