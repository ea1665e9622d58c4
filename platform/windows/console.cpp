#include "platform/windows/console.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/break_request.hpp"
#include "platform/key_decoder.hpp"
#include "platform/windows/break_wakeup.hpp"
#include "platform/windows/wide_names.hpp"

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

HANDLE open_console_device(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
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
            return ConsoleKey{Key{static_cast<std::uint8_t>(with_ctrl ? 0x0A : 0x0D), false}};
        case VK_BACK:  // Ctrl+Backspace is DEL
            return ConsoleKey{Key{static_cast<std::uint8_t>(with_ctrl ? 0x7F : 0x08), false}};
        case VK_ESCAPE:
            return ConsoleKey{Key{0x1B, false}};  // the console gives Esc without its character
        case VK_LEFT:
            return ConsoleKey{Key{0, true}};
        default:
            break;
    }
    const wchar_t character = event.uChar.UnicodeChar;
    // Alt with a key gives no character on the PC; AltGr (Ctrl+Alt) types one.
    const DWORD state = event.dwControlKeyState;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    if (character != 0 && alt && !ctrl) return ConsoleKey{Key{0, false}};
    if (character != 0) return ConsoleKey{Key{cp437_of_code_unit(character).value_or(0), false}};
    if (is_modifier(key) || key == 0) return std::nullopt;
    return ConsoleKey{Key{0, false}};  // a key without a character
}

std::unique_ptr<WindowsConsole> WindowsConsole::open() {
    // The console itself, whatever the standard handles were redirected to.
    const HANDLE input = open_console_device(L"CONIN$");
    const HANDLE output = open_console_device(L"CONOUT$");
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(input, &mode) || !GetConsoleScreenBufferInfo(output, &info)) {
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        return nullptr;
    }
    return std::unique_ptr<WindowsConsole>(new WindowsConsole(input, output));
}

WindowsConsole::WindowsConsole(HANDLE input, HANDLE output) : input_(input), output_(output) {
    GetConsoleMode(input_, &saved_input_mode_);
    GetConsoleCursorInfo(output_, &saved_cursor_);
    DWORD output_mode = 0;
    line_ends_processed_ =
        GetConsoleMode(output_, &output_mode) && (output_mode & ENABLE_PROCESSED_OUTPUT) != 0;
    // Processed input off: Ctrl+C is the character 3, and Ctrl+Break still comes as a signal.
    SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                               (saved_input_mode_ & ENABLE_QUICK_EDIT_MODE));
    take_window();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output_, &info);
    saved_attribute_ = text_attribute_ = info.wAttributes;
    start_cursor_ = CellPosition{std::clamp(info.dwCursorPosition.X - window_.Left + 1, 1, width_),
                                 std::clamp(info.dwCursorPosition.Y - window_.Top + 1, 1, height_)};
    wanted_cursor_ = start_cursor_;
}

WindowsConsole::~WindowsConsole() {
    restore();
    CloseHandle(input_);
    CloseHandle(output_);
}

void WindowsConsole::take_window() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return;
    window_ = info.srWindow;
    buffer_rows_ = info.dwSize.Y;
    console_cursor_.reset();  // a resize may have moved it
    width_ = std::max(1, window_.Right - window_.Left + 1);
    height_ = std::max(1, window_.Bottom - window_.Top + 1);
}

COORD WindowsConsole::buffer_coord(CellPosition cell) const {
    return COORD{static_cast<SHORT>(window_.Left + cell.column - 1),
                 static_cast<SHORT>(window_.Top + cell.row - 1)};
}

void WindowsConsole::put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) {
    const bool continues = !pending_.empty() && cell.row == pending_start_.row &&
                           cell.column == pending_start_.column + static_cast<int>(pending_.size());
    if (!continues) {
        write_pending();
        pending_start_ = cell;
    }
    for (const char byte : bytes) {
        CHAR_INFO shown{};
        shown.Char.UnicodeChar = glyph_code_unit(static_cast<std::uint8_t>(byte));
        shown.Attributes = attribute;
        pending_.push_back(shown);
    }
}

void WindowsConsole::write_pending() {
    if (pending_.empty()) return;
    const COORD start = buffer_coord(pending_start_);
    const auto last = static_cast<SHORT>(start.X + static_cast<SHORT>(pending_.size()) - 1);
    SMALL_RECT area{start.X, start.Y, last, start.Y};
    WriteConsoleOutputW(output_, pending_.data(), COORD{static_cast<SHORT>(pending_.size()), 1},
                        COORD{0, 0}, &area);
    pending_.clear();
}

void WindowsConsole::place_console_cursor(COORD where) {
    if (console_cursor_ && console_cursor_->X == where.X && console_cursor_->Y == where.Y) return;
    if (SetConsoleCursorPosition(output_, where)) {
        console_cursor_ = where;
    } else {
        console_cursor_.reset();
    }
}

bool WindowsConsole::scroll_by_line_end(std::uint8_t attribute) {
    // The console's own scroll moves the whole buffer, so it is the window's scroll only when
    // the window holds the buffer's last row; it blanks the new row white on black under Wine
    // and in the text attribute under Windows, which agree for attribute 7 alone.
    if (!line_ends_processed_ || attribute != 0x07 || window_.Bottom != buffer_rows_ - 1) {
        return false;
    }
    std::wstring line;
    const bool pending_on_bottom_row = !pending_.empty() && pending_start_.row == height_;
    // A run up to the last column would wrap before its line end.
    const bool run_as_text =
        pending_on_bottom_row &&
        pending_start_.column + static_cast<int>(pending_.size()) - 1 < width_ &&
        std::all_of(pending_.begin(), pending_.end(), [attribute](const CHAR_INFO& cell) {
            return cell.Attributes == attribute && cell.Char.UnicodeChar >= L' ';
        });
    if (run_as_text) {
        line.reserve(pending_.size() + 2);
        for (const CHAR_INFO& cell : pending_) line.push_back(cell.Char.UnicodeChar);
        place_console_cursor(buffer_coord(pending_start_));
        pending_.clear();
    } else {
        write_pending();
        place_console_cursor(buffer_coord(CellPosition{1, height_}));
    }
    if (text_attribute_ != attribute && SetConsoleTextAttribute(output_, attribute)) {
        text_attribute_ = attribute;
    }
    line += L"\r\n";
    DWORD written = 0;
    const bool whole =
        WriteConsoleW(output_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
        written == line.size();
    if (whole) {
        console_cursor_ = COORD{window_.Left, window_.Bottom};
    } else {
        console_cursor_.reset();
    }
    return true;
}

void WindowsConsole::scroll_up(std::uint8_t attribute) {
    if (scroll_by_line_end(attribute)) return;
    write_pending();
    // The window's rows move up one within the window; the top row is lost.
    const SMALL_RECT rows{window_.Left, static_cast<SHORT>(window_.Top + 1), window_.Right,
                          window_.Bottom};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = attribute;
    ScrollConsoleScreenBufferW(output_, &rows, &window_, COORD{window_.Left, window_.Top}, &blank);
    // A window of one row has nothing to move: its row becomes blanks.
    if (height_ == 1) {
        DWORD written = 0;
        FillConsoleOutputCharacterW(output_, L' ', static_cast<DWORD>(width_),
                                    COORD{window_.Left, window_.Top}, &written);
        FillConsoleOutputAttribute(output_, attribute, static_cast<DWORD>(width_),
                                   COORD{window_.Left, window_.Top}, &written);
    }
}

void WindowsConsole::show_cursor(bool visible) {
    write_pending();
    if (visible) place_console_cursor(buffer_coord(wanted_cursor_));
    CONSOLE_CURSOR_INFO shape = saved_cursor_;
    shape.bVisible = visible ? TRUE : FALSE;
    if (shape.dwSize == 0) shape.dwSize = 25;
    SetConsoleCursorInfo(output_, &shape);
    cursor_shown_ = visible;
}

void WindowsConsole::flush() {
    write_pending();
    // A shown cursor follows the cells.
    if (cursor_shown_) place_console_cursor(buffer_coord(wanted_cursor_));
}

std::optional<CellPosition> WindowsConsole::cursor_moved() {
    if (!resized_) return std::nullopt;
    resized_ = false;
    write_pending();
    take_window();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output_, &info)) return std::nullopt;
    wanted_cursor_ =
        CellPosition{std::clamp(info.dwCursorPosition.X - window_.Left + 1, 1, width_),
                     std::clamp(info.dwCursorPosition.Y - window_.Top + 1, 1, height_)};
    return wanted_cursor_;
}

void WindowsConsole::read_events() {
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
        for (WORD repeat = 0; repeat < std::max<WORD>(1, record.Event.KeyEvent.wRepeatCount);
             ++repeat) {
            if (keys_.size() < typed_ahead_limit) keys_.push_back(key->key);
        }
    }
}

std::optional<Key> WindowsConsole::wait_key() {
    for (;;) {
        if (break_requested()) return std::nullopt;
        if (const auto key = take_key(keys_)) return key;
        const std::array<HANDLE, 2> waiting{input_, break_wakeup_event()};
        const DWORD count = waiting[1] != nullptr ? 2 : 1;
        const DWORD ready =
            WaitForMultipleObjects(count, waiting.data(), FALSE, count == 2 ? INFINITE : 100);
        if (ready == WAIT_OBJECT_0) read_events();
        if (ready == WAIT_FAILED) request_end();
    }
}

void WindowsConsole::discard_typed_ahead() {
    keys_.clear();
    FlushConsoleInputBuffer(input_);
}

void WindowsConsole::restore() {
    if (restored_) return;
    restored_ = true;
    write_pending();
    place_console_cursor(buffer_coord(wanted_cursor_));
    if (text_attribute_ != saved_attribute_) SetConsoleTextAttribute(output_, saved_attribute_);
    SetConsoleCursorInfo(output_, &saved_cursor_);
    SetConsoleMode(input_, saved_input_mode_);
}

}  // namespace topic_export::platform
