#include "platform/posix/terminal/input.hpp"

#include <algorithm>

#include "platform/break_request.hpp"
#include "platform/posix/terminal/ansi_sequences.hpp"
#include "platform/posix/terminal/timings.hpp"

namespace topic_export::platform {

void TerminalInput::asked_at_start() {
    cursor_answers_due_ = 1;
    mode_answers_due_ = 1;
    asked_at_ = std::chrono::steady_clock::now();
}

void TerminalInput::asked_for_cursor() {
    answered_cursor_.reset();
    ++cursor_answers_due_;
    asked_at_ = std::chrono::steady_clock::now();
}

std::optional<CellPosition> TerminalInput::take_cursor_answer() {
    const auto answer = answered_cursor_;
    answered_cursor_.reset();
    return answer;
}

void TerminalInput::take(std::string_view bytes, int width, int height, bool more_waiting) {
    feed(bytes, more_waiting);
    // The answers to the program's questions; any other report is dropped.
    while (const auto report = decoder_.take_report()) {
        if (report->final_byte == 'R' && cursor_answers_due_ > 0) {
            const auto numbers = numbers_of(report->parameters);
            if (!numbers || numbers->size() != 2) continue;
            --cursor_answers_due_;
            // A terminal answers in the order it was asked, and the mode was asked before the
            // position: a terminal that answers the position without the mode never will.
            mode_answers_due_ = 0;
            answered_cursor_ = CellPosition{std::clamp((*numbers)[1], 1, width),
                                            std::clamp((*numbers)[0], 1, height)};
        } else if (report->final_byte == 'y' && report->parameters.starts_with('?') &&
                   report->parameters.ends_with('$') && mode_answers_due_ > 0) {
            const auto numbers = numbers_of(
                std::string_view(report->parameters).substr(1, report->parameters.size() - 2));
            if (!numbers || numbers->size() != 2 || (*numbers)[0] != 25) continue;
            --mode_answers_due_;
            answered_visibility_ = (*numbers)[1];
        }
    }
}

void TerminalInput::feed(std::string_view bytes, bool more_waiting) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        char c = bytes[at];
        // Lines pasted with CR LF: the line feed that came with the CR is part of the Enter,
        // never a key of the next reply. A line feed typed after it (Ctrl+Enter) is a key.
        const bool line_feed_of_enter = c == '\n' && pasted_cr_;
        pasted_cr_ = c == '\r' && (more_waiting || at + 1 < bytes.size());
        if (line_feed_of_enter) {
            enter_brought_line_feed_ = true;
            continue;
        }
        // Keys typed before the start went through the terminal's own line handling, which
        // made Enter a line feed; they are Enter for the first question all the same.
        if (starting_ && c == '\n' && enter_was_line_feed_) c = '\r';
        const std::size_t before = keys_.size();
        switch (decoder_.push(static_cast<std::uint8_t>(c), keys_)) {
            case KeyDecoder::Control::break_key:
                // Pressed while the program still waits for the terminal's answers, the key
                // must not be lost to the start's clearing of the break request: the operator
                // cannot tell that the program is not ready yet.
                if (starting_) {
                    request_end();
                } else {
                    request_break();
                }
                break;
            case KeyDecoder::Control::suspend_key:
                suspend_due_ = true;  // taken where no output is half written
                break;
            case KeyDecoder::Control::none:
                break;
        }
        if (keys_.size() > typed_ahead_limit) keys_.resize(before);
    }
}

std::chrono::milliseconds TerminalInput::pending_patience() const {
    if (decoder_.pending() == KeyDecoder::Pending::string) return terminal_timings.string_patience;
    // While an answer of the terminal is awaited, an ESC may be its first byte on a slow link.
    const bool answer_due = answers_due() && std::chrono::steady_clock::now() <
                                                 asked_at_ + terminal_timings.late_answer_window;
    return answer_due ? terminal_timings.answer_bound : terminal_timings.escape_delay;
}

void TerminalInput::discard() {
    keys_.clear();
    decoder_.expire(keys_);
    keys_.clear();
}

}  // namespace topic_export::platform
