#include "platform/posix/terminal.hpp"

#include <unistd.h>

#include "platform/posix/ansi_sequences.hpp"
#include "platform/posix/job_control.hpp"
#include "platform/posix/signal_state.hpp"
#include "platform/posix/terminal_timings.hpp"

// The terminal's start: the state it is found in, and the keys typed before the program.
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

bool PosixTerminal::take_typed_ahead() {
    // What was typed (or pasted) before the start answers the questions. The terminal's answers
    // would queue behind all of it: where both replies and more are waiting, the program takes
    // the replies alone and asks nothing, so that no answer lands behind the shell's lines.
    int line_ends = 0;
    char before = 0;
    // Where Enter has come as CR LF, the second reply's line feed is taken with its CR.
    const auto replies_wanted = [&] {
        return line_ends < 2 || (before == '\r' && input_.enter_brings_line_feed());
    };
    for (std::size_t waiting = link_.bytes_waiting(); waiting > 0 && replies_wanted(); --waiting) {
        char byte = 0;
        if (link_.read_some(std::span(&byte, 1)).bytes != 1) break;
        if ((byte == '\r' || byte == '\n') && !(before == '\r' && byte == '\n')) ++line_ends;
        before = byte;
        input_.take(std::string_view(&byte, 1), width_, height_, waiting > 1);
    }
    return line_ends >= 2;
}

void PosixTerminal::ask_start_state() {
    input_.start_began();
    if (output_kind_ == OutputKind::lines) {
        // Nothing to ask nor to put right: the keys typed ahead are taken as on every terminal.
        take_typed_ahead();
        input_.start_ended();
        return;
    }
    output_.append(normal_state);
    // With both replies typed ahead the cursor is taken as on a terminal that never answers.
    if (!take_typed_ahead()) {
        output_.append(start_questions);
        input_.asked_at_start();
        write_out(std::nullopt);
        read_answers(Answers::cursor, Deadline::after(terminal_timings.answer_bound));
    }
    input_.start_ended();
    if (const auto answered = input_.take_cursor_answer()) start_cursor_ = *answered;
    // A cursor in the last column follows earlier output that filled its row: the terminal's
    // wrap is pending. On the PC that character had moved the cursor to the next row, and the
    // dialogue starts there, the row's last cell kept.
    if (start_cursor_.column == width_ && width_ > 1) {
        if (start_cursor_.row == height_) {
            output_.append("\r\n");  // the bottom row scrolls up, as the PC's did
        } else {
            ++start_cursor_.row;
        }
        start_cursor_.column = 1;
        output_.forget_state();
    }
    // 1 and 3 mean set (visible), 2 and 4 reset; 0 is a terminal that does not know.
    const auto visibility = input_.visibility_answer();
    if (visibility == 2 || visibility == 4) visible_at_start_ = false;
    note_visible_at_start(visible_at_start_);
    wanted_cursor_ = start_cursor_;
}

}  // namespace topic_export::platform
