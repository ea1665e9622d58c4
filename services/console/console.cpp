/*
 * Lays out text on the screen with a cursor of its own, `cursor_`, doing the wrapping and
 * scrolling itself. Printed items check for a break, move to a new line if they would not fit, and
 * go out through `write_bytes`; they are flushed at the line end, while prompts, echoes and erases
 * are flushed at once. Before placing text, the cursor is taken anew from the display if that has
 * changed. A question runs a key loop that edits the reply in step with the screen, then reduces
 * it to its first value.
 */
#include "services/console/console.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/break_request.hpp"

namespace topic_export {
namespace {

constexpr std::uint8_t enter = platform::enter_byte;
constexpr std::uint8_t backspace = platform::backspace_byte;
constexpr std::uint8_t escape = platform::escape_byte;

bool is_leading_space(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

// `  A,B` gives `A` and `"A,B",C` gives `A,B`. Without a closing quote or a comma, `find` gives
// npos and the value runs to the end of the reply, trailing blanks included.
TextValue first_value(std::string_view reply) {
    std::size_t start = 0;
    while (start < reply.size() && is_leading_space(reply[start])) ++start;
    const std::string_view rest = reply.substr(start);
    if (rest.empty()) return TextValue();
    if (rest.front() == '"') {
        const std::string_view quoted = rest.substr(1);
        return TextValue(quoted.substr(0, quoted.find('"')));
    }
    return TextValue(rest.substr(0, rest.find(',')));
}

Console::Console(platform::Screen& screen, platform::Keyboard& keyboard)
    : screen_(screen), keyboard_(keyboard) {
    const auto start = screen_.cursor_at_start();
    cursor_ = ConsoleCursor{start.column, start.row, false};
}

void Console::follow_display() {
    // The display was resized or the program stopped and continued: what follows lands where
    // the display's cursor now stands.
    if (const auto moved = screen_.ask_cursor_if_changed()) {
        // The reported position is clamped to the screen, since the column and row are used for
        // the room left in a row and for placing text. A pending wrap is dropped with the old
        // position.
        cursor_ = ConsoleCursor{std::clamp(moved->column, 1, screen_.width()),
                                std::clamp(moved->row, 1, screen_.height()), false};
    }
}

void Console::follow_cursor() {
    screen_.move_cursor(platform::CellPosition{cursor_.column, cursor_.row});
}

void Console::scroll() {
    screen_.scroll_up(attribute);
    cursor_ = ConsoleCursor{1, screen_.height(), false};
}

void Console::write_bytes(std::string_view bytes) {
    follow_display();
    // The bytes go out as runs, each up to the end of a row.
    while (!bytes.empty()) {
        if (cursor_.wrap_pending) scroll();
        // Cells left in the row, the cursor's own included: at column 78 of 80 there are 3, so 5
        // bytes go out as 3 here and 2 on the next row, leaving the cursor at column 3.
        const auto room = static_cast<std::size_t>(screen_.width() - cursor_.column + 1);
        const std::string_view run = bytes.substr(0, std::min(room, bytes.size()));
        bytes.remove_prefix(run.size());
        screen_.put(platform::CellPosition{cursor_.column, cursor_.row}, run, attribute);
        if (run.size() < room) {
            cursor_.column += static_cast<int>(run.size());
        } else if (cursor_.row < screen_.height()) {
            cursor_ = ConsoleCursor{1, cursor_.row + 1, false};
        } else if (bytes.empty()) {
            cursor_.wrap_pending = true;  // the scroll waits for the next write
        } else {
            scroll();
        }
    }
    follow_cursor();
}

void Console::show_now() {
    screen_.flush();
}

void Console::write_at_cursor(std::string_view bytes) {
    write_bytes(bytes);
    show_now();
}

void Console::end_line() {
    follow_display();
    // Text that exactly filled the bottom row scrolls here and again below, leaving an empty row
    // after it, just as a full row higher up does.
    if (cursor_.wrap_pending) scroll();
    if (cursor_.row < screen_.height()) {
        cursor_ = ConsoleCursor{1, cursor_.row + 1, false};
    } else {
        scroll();
    }
    follow_cursor();
    show_now();  // a printed line goes to the display whole, in one piece
}

// Moves an item to a new line rather than splitting it. At column 75 of 80, 6 bytes end in column
// 80 and stay; 7 would need column 81 and move. An item wider than the screen stays and wraps, as
// a new line would not make it fit.
void Console::apply_fit_rule(std::size_t length) {
    follow_display();
    // The next write scrolls and starts at column 1 anyway.
    if (cursor_.wrap_pending) return;
    const auto width = static_cast<std::size_t>(screen_.width());
    if (static_cast<std::size_t>(cursor_.column) + length - 1 > width && length <= width) {
        end_line();
    }
}

void Console::act_on_break() {
    if (!platform::break_requested()) return;
    end_on_break();
    throw BreakEnd{};
}

void Console::end_on_break() {
    keyboard_.discard_typed_ahead();
    platform::clear_every_request();
}

void Console::print_text(const TextValue& text) {
    keyboard_.enter_busy_mode();
    act_on_break();
    apply_fit_rule(text.length());
    write_bytes(text.bytes());
}

void Console::print_number(std::int16_t number) {
    keyboard_.enter_busy_mode();
    act_on_break();
    std::string shown(1, number < 0 ? '-' : ' ');
    // Widened to int first, so -32768 has a positive counterpart. 5 is shown as ` 5 ` and -5 as
    // `-5 `.
    shown += std::to_string(std::abs(static_cast<int>(number)));
    shown += ' ';
    apply_fit_rule(shown.size());
    write_bytes(shown);
}

void Console::next_zone() {
    const int column = cursor_.column;
    const int blanks = zone_width - ((column - 1) % zone_width);
    // A zone is used only if it ends before the last column. With 80 columns, column 43 gets 14
    // blanks and goes to 57 (42 + 14 + 14 = 70), but from column 57 on (56 + 14 + 14 = 84) the
    // line ends instead.
    if ((column - 1 + blanks) + zone_width >= screen_.width()) {
        end_line();
        return;
    }
    write_bytes(std::string(static_cast<std::size_t>(blanks), ' '));
}

void Console::hide_cursor() {
    screen_.show_cursor(false);
    show_now();
}

void Console::erase_last(std::string& reply) {
    // With nothing typed left, backspace does not reach into the prompt.
    if (reply.empty()) return;
    follow_display();
    reply.pop_back();
    if (cursor_.wrap_pending) {
        cursor_.wrap_pending = false;
    } else if (cursor_.column > 1) {
        --cursor_.column;
    } else if (cursor_.row > 1) {
        // The byte before column 1 was echoed in the last column of the row above.
        cursor_ = ConsoleCursor{screen_.width(), cursor_.row - 1, false};
    }
    screen_.put(platform::CellPosition{cursor_.column, cursor_.row}, " ", attribute);
    follow_cursor();
    show_now();
}

void Console::show_question_again(const TextValue& prompt, const std::string& reply) {
    // Whatever ran while the program was stopped wrote where it liked: the question and the
    // reply typed so far stand again on the cursor's row, from its start, with nothing after
    // them, and editing stays inside them.
    follow_display();
    cursor_ = ConsoleCursor{1, cursor_.row, false};
    write_bytes(prompt.bytes());
    write_bytes(reply);
    if (!cursor_.wrap_pending) {
        const auto rest = static_cast<std::size_t>(screen_.width() - cursor_.column + 1);
        // Put straight on the screen, so `cursor_` stays just after the reply and editing goes on
        // from there.
        screen_.put(platform::CellPosition{cursor_.column, cursor_.row}, std::string(rest, ' '),
                    attribute);
    }
    show_now();
}

TextValue Console::ask_text(const TextValue& prompt) {
    asking_ = prompt.bytes();
    write_bytes(prompt.bytes());
    screen_.show_cursor(true);
    show_now();
    std::string reply;
    for (;;) {
        const platform::Input input = keyboard_.wait_key();
        if (input.kind == platform::Input::Kind::break_request) {
            // Throws BreakEnd if the request is still pending; otherwise the wait for a key
            // resumes with the reply untouched.
            act_on_break();
            continue;
        }
        if (input.kind == platform::Input::Kind::continued) {
            show_question_again(prompt, reply);
            continue;
        }
        const platform::Key key = input.key;
        if (key.byte == enter && !key.left_arrow) break;
        if (key.left_arrow || key.byte == backspace) {
            erase_last(reply);
        } else if (key.byte == escape) {
            while (!reply.empty()) erase_last(reply);
        } else if (reply.size() < reply_limit) {
            reply.push_back(static_cast<char>(key.byte));
            write_at_cursor(std::string_view(&reply.back(), 1));
        }
    }
    asking_.clear();
    hide_cursor();
    end_line();
    return first_value(reply);
}

}  // namespace topic_export
