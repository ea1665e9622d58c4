#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.hpp"
#include "services/text/text.hpp"

namespace topic_export {

// Where the next byte goes. Wrap-pending: a write filled the last column of the bottom row and
// the scroll waits for the next write or line end.
struct ConsoleCursor {
    int column = 1;
    int row = 1;
    bool wrap_pending = false;
    bool operator==(const ConsoleCursor&) const = default;
};

// The first value of a typed reply: leading blanks, tabs and line feeds skipped, then either
// the text between double quotes or everything up to the first comma.
TextValue first_value(std::string_view reply);

// The operator's console: the text screen and the keyboard, with the PC runtime's cursor,
// wrap, print-zone and reply-editing rules. Everything is written in attribute 7. Every prompt,
// echo and erase is on the display when its operation returns, and every printed line at its
// line end, in one piece: the program waits for nothing within a line.
class Console {
  public:
    static constexpr std::uint8_t attribute = 7;
    static constexpr std::size_t reply_limit = 255;
    static constexpr int zone_width = 14;

    Console(platform::Screen& screen, platform::Keyboard& keyboard);

    TextValue ask_text(const TextValue& prompt);
    void print_text(const TextValue& text);
    void print_number(std::int16_t number);
    void next_zone();
    void end_line();

    // Bytes at the cursor as a prompt is written: no fit rule, no break check.
    void write_at_cursor(std::string_view bytes);
    void hide_cursor();
    // A pending break request ends the program here (BreakEnd), as `end_on_break` does.
    void act_on_break();
    // The break end, also of a host call cut short: keys typed ahead are discarded and the
    // request is cleared.
    void end_on_break();

    ConsoleCursor cursor() const { return cursor_; }
    // The prompt of the reply being typed; empty between replies.
    std::string_view prompt_being_answered() const { return asking_; }

  private:
    void write_bytes(std::string_view bytes);
    void show_now();
    void scroll();
    void apply_fit_rule(std::size_t length);
    void erase_last(std::string& reply);
    // After a stop and continue: the question and the reply so far, again.
    void show_question_again(const TextValue& prompt, const std::string& reply);
    void follow_cursor();
    void follow_display();

    platform::Screen& screen_;
    platform::Keyboard& keyboard_;
    ConsoleCursor cursor_;
    std::string asking_;
};

}  // namespace topic_export
