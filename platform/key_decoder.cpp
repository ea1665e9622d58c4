#include "platform/key_decoder.hpp"

#include <algorithm>
#include <string_view>

namespace topic_export::platform {
namespace {

constexpr std::uint8_t bell = 0x07;
// A sequence's parameters beyond this are not kept (no answer has so many).
constexpr std::size_t longest_parameters = 64;
// Reports beyond this that nobody took are dropped.
constexpr std::size_t most_reports = 16;

}  // namespace

std::optional<Key> take_key(std::deque<Key>& keys) {
    if (keys.empty()) return std::nullopt;
    const Key key = keys.front();
    keys.pop_front();
    return key;
}

KeyDecoder::Control KeyDecoder::push(std::uint8_t byte, std::deque<Key>& keys) {
    // The break and suspend keys act at once, also in the middle of a sequence.
    const Control control = break_byte_ && byte == *break_byte_       ? Control::break_key
                            : suspend_byte_ && byte == *suspend_byte_ ? Control::suspend_key
                                                                      : Control::none;
    if (control != Control::none) {
        state_ = State::idle;
        characters_.reset();
        return control;
    }
    if (!continue_sequence(byte, keys)) start_afresh(byte, keys);
    return Control::none;
}

bool KeyDecoder::continue_sequence(std::uint8_t byte, std::deque<Key>& keys) {
    switch (state_) {
        case State::idle:
            return false;
        case State::escape:
            start_escape(byte, keys);
            return true;
        case State::ss3:
            // The keypad's Enter in application mode is Enter.
            keys.push_back(byte == 'D'   ? left_arrow_key
                           : byte == 'M' ? Key{enter_byte, false}
                                         : no_character_key);
            state_ = State::idle;
            return true;
        case State::linux_function:
            // The Linux console's F1 to F5: ESC [ [ and a letter; without one the byte starts
            // afresh.
            state_ = State::idle;
            keys.push_back(no_character_key);
            return byte >= 0x40 && byte <= 0x7E;
        case State::csi:
            return continue_csi(byte, keys);
        case State::mouse:
            if (--mouse_bytes_left_ == 0) state_ = State::idle;
            return true;
        case State::string:
            if (byte == bell) state_ = State::idle;
            if (byte == escape_byte) state_ = State::string_escape;
            return true;
        case State::string_escape:
            // ESC \ ends the string; ESC and anything else ends it and starts a sequence.
            state_ = State::idle;
            if (byte != '\\') start_escape(byte, keys);
            return true;
        case State::character:
            // What came before may have been no character: then this byte starts afresh.
            state_ = State::idle;
            if (!characters_.take(byte, keys)) return false;
            if (characters_.reading()) state_ = State::character;
            return true;
    }
    return false;
}

bool KeyDecoder::continue_csi(std::uint8_t byte, std::deque<Key>& keys) {
    if (byte == '[' && collected_.empty()) {
        state_ = State::linux_function;
        return true;
    }
    // rxvt's shifted keys end in $ after a number alone (ESC [ 3 $); in an answer $ is an
    // intermediate byte that follows numbers with a separator (ESC [ ? 25 ; 1 $ y).
    if (byte == '$' && !collected_.empty() &&
        std::ranges::all_of(collected_, [](char c) { return c >= '0' && c <= '9'; })) {
        state_ = State::idle;
        keys.push_back(no_character_key);
        return true;
    }
    if (byte >= 0x20 && byte <= 0x3F) {
        if (collected_.size() < longest_parameters) collected_.push_back(static_cast<char>(byte));
        return true;
    }
    state_ = State::idle;
    if (byte >= 0x40 && byte <= 0x7E) {
        finish_csi(byte, keys);
        return true;
    }
    keys.push_back(no_character_key);  // a broken sequence; the byte starts afresh
    return false;
}

void KeyDecoder::start_afresh(std::uint8_t byte, std::deque<Key>& keys) {
    if (byte == escape_byte) {
        state_ = State::escape;
    } else if (byte == delete_byte) {
        keys.push_back(Key{backspace_byte, false});
    } else if (byte < 0x80) {
        keys.push_back(Key{byte, false});
    } else {
        characters_.take(byte, keys);
        if (characters_.reading()) state_ = State::character;
    }
}

void KeyDecoder::start_escape(std::uint8_t byte, std::deque<Key>& keys) {
    state_ = State::idle;
    if (byte == escape_byte) {
        keys.push_back(Key{escape_byte, false});  // the first was Esc; this one waits
        state_ = State::escape;
    } else if (byte == '[') {
        state_ = State::csi;
        collected_.clear();
    } else if (byte == 'O') {
        state_ = State::ss3;
    } else if (std::string_view("]P_^X").find(static_cast<char>(byte)) != std::string_view::npos) {
        state_ = State::string;  // OSC, DCS, APC, PM, SOS: up to BEL or ST, dropped
    } else {
        keys.push_back(no_character_key);  // Alt with a key
    }
}

bool TypedCharacters::take(std::uint8_t byte, std::deque<Key>& keys) {
    collected_.push_back(static_cast<char>(byte));
    const Charset::TypedCharacter character = charset_.typed(collected_);
    if (character.typed == Charset::Typed::partial) return true;
    const bool alone = collected_.size() == 1;
    collected_.clear();
    if (character.typed == Charset::Typed::whole) {
        keys.push_back(Key{character.byte, false});
        return true;
    }
    keys.push_back(no_character_key);
    return alone;
}

void KeyDecoder::finish_csi(std::uint8_t final_byte, std::deque<Key>& keys) {
    const std::string& parameters = collected_;
    const bool marked = !parameters.empty() &&
                        std::string_view("<=>?").find(parameters.front()) != std::string_view::npos;
    const bool intermediates = std::ranges::any_of(
        parameters, [](char c) { return static_cast<std::uint8_t>(c) <= 0x2F; });
    // A bracketed paste's markers: the pasted bytes between them are typed keys.
    if (final_byte == '~' && (parameters == "200" || parameters == "201")) return;
    if (final_byte == 'M' && parameters.empty()) {
        state_ = State::mouse;  // an old-style mouse report: three bytes follow
        mouse_bytes_left_ = 3;
        return;
    }
    if ((final_byte == 'I' || final_byte == 'O') && parameters.empty()) return;  // focus
    // Two numbers before R are the cursor position report, not Shift+F3.
    const bool position_report =
        final_byte == 'R' && std::ranges::count(parameters, ';') == 1 && parameters.front() != ';';
    // xterm's keys, rxvt's Ctrl and Ctrl+Shift keys (^ and @) and its Shift+arrows (a to d).
    const bool key_final =
        std::string_view("ABCDEFHPQRSZ~^@abcd").find(static_cast<char>(final_byte)) !=
        std::string_view::npos;
    if (!marked && !intermediates && key_final && !position_report) {
        const bool plain = parameters.empty() || parameters == "1";
        keys.push_back(final_byte == 'D' && plain ? left_arrow_key : no_character_key);
        return;
    }
    if (reports_.size() < most_reports) {
        reports_.push_back(TerminalReport{parameters, static_cast<char>(final_byte)});
    }
}

KeyDecoder::Pending KeyDecoder::pending() const {
    switch (state_) {
        case State::escape:
        case State::ss3:
        case State::linux_function:
            return Pending::escape;
        case State::string:
        case State::string_escape:
            return Pending::string;
        default:
            return Pending::none;
    }
}

void KeyDecoder::expire(std::deque<Key>& keys) {
    const Pending was = pending();
    if (was == Pending::none) return;
    if (was == Pending::escape)
        keys.push_back(state_ == State::escape ? Key{escape_byte, false} : no_character_key);
    state_ = State::idle;
}

std::optional<TerminalReport> KeyDecoder::take_report() {
    if (reports_.empty()) return std::nullopt;
    TerminalReport report = reports_.front();
    reports_.pop_front();
    return report;
}

}  // namespace topic_export::platform
