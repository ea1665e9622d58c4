/*
 * Turns console input records into PC keys. wait_key serves keys from a queue and, when that is
 * empty, waits on the console handle and has read_events fetch a batch of records, each translated
 * by console_key_of. A break never enters the queue: it becomes a request, which wait_key looks at
 * before any queued key. A resize only sets a flag, which take_resized hands over once and clears.
 */
#include "platform/windows/console_input.hpp"

#include <algorithm>
#include <array>

#include "platform/break_request.hpp"
#include "platform/key_decoder.hpp"
#include "platform/windows/wait.hpp"
#include "platform/windows/wide_glyphs.hpp"

namespace topic_export::platform {
namespace {

// Keys that only change what other keys give.
bool is_modifier(WORD key) {
    switch (key) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LSHIFT:
        case VK_RSHIFT:
        case VK_LCONTROL:
        case VK_RCONTROL:
        case VK_LMENU:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<ConsoleKey> console_key_of(const KEY_EVENT_RECORD& event) {
    if (!event.bKeyDown) return std::nullopt;
    const WORD key = event.wVirtualKeyCode;
    const bool with_ctrl =
        (event.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    switch (key) {
        case VK_CANCEL:
            return ConsoleKey{Key{}, true};
        case VK_RETURN:  // Ctrl+Enter is the line feed on the PC
            return ConsoleKey{Key{with_ctrl ? line_feed_byte : enter_byte, false}};
        case VK_BACK:  // Ctrl+Backspace is DEL
            return ConsoleKey{Key{with_ctrl ? delete_byte : backspace_byte, false}};
        case VK_ESCAPE:
            return ConsoleKey{
                Key{escape_byte, false}};  // the console gives Esc without its character
        case VK_LEFT:
            return ConsoleKey{left_arrow_key};
        default:
            break;
    }
    const wchar_t character = event.uChar.UnicodeChar;
    // Alt with a key gives no character on the PC; AltGr (Ctrl+Alt) types one.
    const DWORD state = event.dwControlKeyState;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    if (character != 0 && alt && !ctrl) return ConsoleKey{no_character_key};
    // A character that code page 437 lacks still counts as a key press, with byte 0.
    if (character != 0) return ConsoleKey{Key{cp437_of_code_unit(character).value_or(0), false}};
    // No character is left at this point. Shift alone gives nothing, while F1 or the up arrow is
    // reported as a key without a character.
    if (is_modifier(key) || key == 0) return std::nullopt;
    return ConsoleKey{no_character_key};
}

ConsoleInput::ConsoleInput(HANDLE input) : input_(input) {
    GetConsoleMode(input_, &saved_mode_);
    // Processed input off: Ctrl+C is the character 3, and Ctrl+Break still comes as a signal.
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                               (saved_mode_ & ENABLE_QUICK_EDIT_MODE));
}

bool ConsoleInput::take_resized() {
    const bool resized = resized_;
    resized_ = false;
    return resized;
}

void ConsoleInput::read_events() {
    std::array<INPUT_RECORD, 64> records{};
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &got)) {
        request_end();  // no keyboard to wait for
        return;
    }
    for (DWORD index = 0; index < got; ++index) {
        const INPUT_RECORD& record = records[index];
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) resized_ = true;
        if (record.EventType != KEY_EVENT) continue;
        const auto key = console_key_of(record.Event.KeyEvent);
        if (!key) continue;
        if (key->is_break) {
            request_break();
            continue;
        }
        // One record can stand for several presses of a held key: a count of 3 queues three keys,
        // and a count of 0 still queues one. Past the limit further keys are dropped, though their
        // records are consumed.
        for (WORD repeat = 0; repeat < std::max<WORD>(1, record.Event.KeyEvent.wRepeatCount);
             ++repeat) {
            if (keys_.size() < typed_ahead_limit) keys_.push_back(key->key);
        }
    }
}

Input ConsoleInput::wait_key() {
    for (;;) {
        if (break_requested()) return Input::break_request();
        if (const auto key = take_key(keys_)) return Input::of(*key);
        const Came came = wait_for(input_, Deadline::never());
        // A batch may hold only key releases or a resize and queue nothing, so the loop looks
        // again instead of expecting a key. Every other outcome of the wait also leads back to the
        // two checks at the top.
        if (came == Came::input) read_events();
        if (came == Came::hangup) request_end();
    }
}

void ConsoleInput::discard_typed_ahead() {
    // Typed-ahead keys sit in two places, those already translated and those still in the console,
    // and both are emptied.
    keys_.clear();
    FlushConsoleInputBuffer(input_);
}

void ConsoleInput::restore() {
    SetConsoleMode(input_, saved_mode_);
}

}  // namespace topic_export::platform
