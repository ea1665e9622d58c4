#include "platform/posix/terminal/terminal.hpp"

#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/break_request.hpp"
#include "platform/posix/locale_charset.hpp"
#include "platform/posix/signals/job_control.hpp"
#include "platform/posix/signals/state.hpp"
#include "platform/posix/terminal/ansi_sequences.hpp"
#include "platform/posix/terminal/settings.hpp"
#include "platform/posix/terminal/start.hpp"
#include "platform/posix/terminal/timings.hpp"

namespace topic_export::platform {

std::unique_ptr<PosixTerminal> PosixTerminal::open_on(int fd, bool owned, OutputKind output) {
    wait_for_foreground(fd);
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        if (owned) ::close(fd);
        return nullptr;
    }
    std::unique_ptr<PosixTerminal> terminal(new PosixTerminal(fd, saved, owned, output));
    if (in_foreground(fd)) {
        terminal->ask_start_state();
    } else {
        // Left in the background where nothing can bring it forward (SIGTTIN ignored or held,
        // an orphaned group): the terminal is the shell's. Nothing is asked or drawn there, and
        // the run ends as after a hang-up, at once.
        terminal->gone_ = true;
    }
    return terminal;
}

PosixTerminal::PosixTerminal(int fd, const termios& saved, bool owned, OutputKind output)
    : fd_(fd),
      link_(fd),
      owned_(owned),
      output_kind_(output),
      job_of_its_own_(leads_its_group() && is_controlling_terminal(fd)),
      hangup_ignored_(signal_ignored(SIGHUP)),
      modes_(fd, saved, job_of_its_own_, output),
      charset_(charset_of_locale(CharsetUse::terminal)),
      output_(*charset_),
      input_(control_byte_of(saved, VQUIT), control_byte_of(saved, VSUSP), *charset_,
             (saved.c_iflag & ICRNL) != 0) {
    look_after_terminal(fd_, saved, output == OutputKind::cells);
    modes_.apply(Mode::reading);
    take_size();
    start_cursor_ = CellPosition{1, height_};
}

PosixTerminal::~PosixTerminal() {
    restore();
    if (owned_) ::close(fd_);
}

void PosixTerminal::ask_start_state() {
    input_.start_began();
    if (output_kind_ == OutputKind::lines) {
        // Nothing to ask nor to put right: the keys typed ahead are taken as on every terminal.
        take_typed_ahead(link_, input_, width_, height_);
        input_.start_ended();
        return;
    }
    output_.append(normal_state);
    // With both replies typed ahead the cursor is taken as on a terminal that never answers.
    if (!take_typed_ahead(link_, input_, width_, height_)) {
        output_.append(start_questions);
        input_.asked_at_start();
        write_out(std::nullopt);
        read_answers(Answers::cursor, Deadline::after(terminal_timings.answer_bound));
    }
    input_.start_ended();
    const DialogueStart start =
        dialogue_start(input_.take_cursor_answer().value_or(start_cursor_), width_, height_);
    start_cursor_ = start.cell;
    if (start.scrolls) output_.append("\r\n");
    if (start.moved) output_.forget_state();
    // 1 and 3 mean set (visible), 2 and 4 reset; 0 is a terminal that does not know.
    const auto visibility = input_.visibility_answer();
    if (visibility == 2 || visibility == 4) visible_at_start_ = false;
    note_visible_at_start(visible_at_start_);
    wanted_cursor_ = start_cursor_;
}

void PosixTerminal::take_size() {
    if (const auto size = link_.window_size()) {
        width_ = size->columns;
        height_ = size->rows;
    }
}

bool PosixTerminal::take_news(Came came) {
    switch (came) {
        case Came::continued:
            // The continue's handler gave the terminal the program's settings and cursor.
            modes_.note_taken_again();
            display_changed_ = true;
            continued_ = true;
            return true;
        case Came::continued_behind:
            modes_.note_pending();
            return true;
        case Came::resized:
            // Lines have no cells to follow.
            if (output_kind_ == OutputKind::cells) display_changed_ = true;
            return true;
        case Came::interrupted:
            return true;
        default:
            return false;
    }
}

void PosixTerminal::look() {
    take_news(link_.look());
}

void PosixTerminal::read_answers(Answers awaited, Deadline deadline) {
    // An answer that came after the end would land in the shell's input, as typed text: at the
    // end a break request does not cut the wait short.
    const bool at_end = awaited == Answers::all_due;
    while (at_end ? input_.answers_due() : !input_.cursor_answered()) {
        const Came came =
            link_.wait(Awaited{.input = true, .wakeup = !at_end, .display = true}, deadline);
        if (take_news(came)) continue;
        if (came == Came::hangup) lose_terminal();
        if (came != Came::input || !read_input()) return;
    }
}

void PosixTerminal::put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) {
    output_.put(cell, bytes, attribute, width_);
}

void PosixTerminal::scroll_up(std::uint8_t attribute) {
    output_.scroll_up(attribute, height_);
}

void PosixTerminal::show_cursor(bool visible) {
    output_.show_cursor(visible, wanted_cursor_);
    cursor_shown_ = visible;
    note_cursor_hidden(!visible);
}

bool PosixTerminal::write_out(std::optional<std::chrono::milliseconds> patience) {
    if (gone_) {
        output_.clear();
        return false;
    }
    const std::string_view out = output_.queued();
    std::size_t done = 0;
    while (done < out.size() && !input_.suspend_due()) {
        const Transfer put = link_.write_some(out.substr(done));
        done += put.bytes;
        if (put.ended()) break;  // a terminal that is gone: what is left is dropped
        if (!put.would_wait) continue;
        // The terminal does not read now: wait for it, or for a break request; at the end only
        // a while. Keys are still taken meanwhile where the program reads them itself, so that
        // the quit key is seen while an echo waits.
        const bool take_keys = !gone_ && (modes_.mode() == Mode::reading || !job_of_its_own_);
        const Came came = link_.wait(Awaited{.input = take_keys, .output = true, .display = true},
                                     patience ? Deadline::after(*patience) : Deadline::never());
        if (take_news(came)) continue;
        if (came == Came::wakeup || came == Came::deadline) break;  // what is left is dropped
        if (came == Came::input) read_input();
    }
    const bool all = done == out.size();
    output_.clear();
    if (input_.suspend_due() && !patience) suspend_job();
    return all;
}

void PosixTerminal::suspend_job() {
    input_.suspend_taken();
    if (!job_can_stop()) return;
    restore_terminal_in_emergency();
    stop_job();
    take_terminal_again();
}

void PosixTerminal::flush() {
    // A hidden cursor need not follow until something is written or it shows again.
    if (cursor_shown_) output_.place(wanted_cursor_);
    if (output_.queued().empty()) return;
    write_out(std::nullopt);
}

std::optional<CellPosition> PosixTerminal::ask_cursor_if_changed() {
    if (!take_display_change()) return std::nullopt;
    flush();
    take_size();
    output_.forget_state();
    output_.append(cursor_question);
    input_.asked_for_cursor();
    write_out(std::nullopt);
    read_answers(Answers::cursor, Deadline::after(terminal_timings.answer_bound));
    const auto answered = input_.take_cursor_answer();
    if (!answered) {
        return CellPosition{std::min(wanted_cursor_.column, width_),
                            std::min(wanted_cursor_.row, height_)};
    }
    const CellPosition at = *answered;
    wanted_cursor_ = at;
    output_.note_cursor_at(at);
    return at;
}

bool PosixTerminal::take_display_change() {
    look();
    const bool changed = display_changed_;
    // Following the display after a continue follows whatever ran meanwhile: the question is
    // not shown again for it.
    display_changed_ = false;
    continued_ = false;
    return changed;
}

Input PosixTerminal::wait_key() {
    modes_.apply(Mode::reading);
    for (;;) {
        if (modes_.pending()) modes_.keep_reading_settings();
        if (input_.suspend_due()) suspend_job();
        look();
        if (continued_) {
            continued_ = false;
            return Input::continued();  // the question is shown again
        }
        if (gone_) request_end();  // nobody is left to answer
        if (break_requested()) return Input::break_request();
        if (const auto key = input_.take_key()) return Input::of(*key);
        // A sequence begun waits for its next byte only a while; otherwise the terminal's
        // settings are looked at every so often. Continued in the background, the program reads
        // no key (the kernel would stop it for that): the keys are the shell's until it is in
        // front again.
        const bool escape_waits = input_.waiting();
        const Came came =
            link_.wait(Awaited{.input = !modes_.pending(), .display = true},
                       Deadline::after(escape_waits ? input_.pending_patience()
                                                    : terminal_timings.settings_look_interval));
        if (take_news(came)) continue;
        if (came == Came::deadline && escape_waits) input_.expire();
        if (came == Came::deadline && !escape_waits) modes_.keep_reading_settings();
        if (came == Came::input) read_input();
        if (came == Came::hangup) lose_terminal();
    }
}

bool PosixTerminal::read_input(std::size_t most) {
    char chunk[256];
    const Transfer got = link_.read_some(std::span(chunk, std::min(most, sizeof chunk)));
    if (got.would_wait) return true;
    if (got.ended()) {
        lose_terminal();
        return false;
    }
    // Whether more came with these bytes: a CR LF pasted is one Enter.
    const bool more_waiting = chunk[got.bytes - 1] == '\r' && link_.bytes_waiting() > 0;
    input_.take(std::string_view(chunk, got.bytes), width_, height_, more_waiting);
    // Where Enter has come as CR LF, this CR's line feed is part of it too and is taken with it:
    // after the last reply it would reach the shell as an Enter of its own.
    if (more_waiting && most == 1 && input_.enter_brings_line_feed()) return read_input(1);
    return true;
}

void PosixTerminal::lose_terminal() {
    gone_ = true;
    if (!hangup_ignored_ || modes_.mode() == Mode::reading) request_end();
}

void PosixTerminal::enter_busy_mode() {
    modes_.apply(Mode::busy);
    // Continued in the background meanwhile (as the next follow of the display tells): the
    // terminal is the program's again once it is in front.
    modes_.take_again_if_pending();
    if (job_of_its_own_ || gone_) return;
    // Inside another job the keys are read here; a look every few milliseconds is enough to
    // see the quit and suspend keys at once.
    const auto now = std::chrono::steady_clock::now();
    if (now < next_look_) return;
    next_look_ = now + terminal_timings.busy_look_interval;
    while (link_.wait(Awaited{.input = true, .wakeup = false}, Deadline::now()) == Came::input &&
           read_input(256)) {
    }
    if (!input_.suspend_due()) return;
    // What is queued goes out first; handing it out stops the job already when there was some,
    // and one key stops the job once.
    flush();
    if (input_.suspend_due()) suspend_job();
}

void PosixTerminal::write_lines(std::string_view text) {
    queue_lines(text);
    write_out(std::nullopt);
}

void PosixTerminal::discard_typed_ahead() {
    input_.discard();
    // At the break what still waits to be shown is dropped too, so that the shell's prompt
    // follows at once on a slow line. From the background the terminal is the shell's (and the
    // kernel would stop the program for touching it).
    output_.clear();
    if (gone_ || !in_foreground(fd_)) return;
    link_.drop_queued(true);
    if (modes_.mode() != Mode::busy) return;
    // During an export the drop may have cut a progress line short: the row the terminal's
    // cursor stands on is blanked (or, on a terminal that shows lines, ended), so that every
    // line left on show is whole.
    if (output_kind_ == OutputKind::lines) {
        output_.append("\n");
    } else {
        output_.forget_state();
        output_.append(erase_row_sequence);
    }
}

void PosixTerminal::restore() {
    if (restored_) return;
    restored_ = true;
    stop_looking_after_terminal();
    // Stopped or continued in the background, the terminal is the shell's now: nothing is
    // written or set.
    const bool in_front = !gone_ && in_foreground(fd_);
    if (in_front) {
        read_answers(Answers::all_due,
                     Deadline::at(input_.asked_at() + terminal_timings.end_answer_bound));
        // Output paused with Ctrl+S flows again: the shell's prompt must show.
        resume_output(fd_);
        if (output_kind_ == OutputKind::cells) {
            // The cursor stays where the last output left it.
            output_.place(wanted_cursor_);
            const std::string_view restoring = restoring_sequence(visible_at_start_);
            output_.append(restoring);
            // The shell's prompt starts a line of its own, as after every other program: a
            // cursor left within a row (after a failure report, at a question) goes to the start
            // of the next, in the terminal's own colours; no cell changes.
            if (wanted_cursor_.column > 1) output_.append("\r\n");
            if (!write_out(terminal_timings.end_patience)) write_restoring(fd_, restoring);
        } else {
            write_out(terminal_timings.end_patience);
        }
    }
    modes_.give_back(in_front);
}

}  // namespace topic_export::platform
