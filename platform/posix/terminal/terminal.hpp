#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/charset.hpp"
#include "platform/posix/descriptor_link.hpp"
#include "platform/posix/terminal/input.hpp"
#include "platform/posix/terminal/modes.hpp"
#include "platform/posix/terminal/output.hpp"
#include "platform/posix/terminal/settings.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// The controlling terminal as the PC's keyboard, and what the program shows on it: cells it
// places itself (`cells_screen.hpp` makes the PC's text screen of them) or, on a terminal that
// cannot place its cursor, lines (`dumb_terminal.hpp`). It is put into raw mode when opened;
// `restore` gives back its settings exactly, its cursor's visibility and its colours.
//
// While a reply is typed the terminal is read key by key. While the program is busy and is a
// job of its own it is not read at all: the kernel turns the quit key into SIGQUIT and the
// suspend key into SIGTSTP, and every other key stays in the terminal for whatever runs next.
// Inside another job (a wrapper script) the program reads the keys itself while busy, so that
// the quit key ends this program and not the script. The suspend key stops the whole job. The
// terminal's answers to the program's questions (where the cursor is, whether it is visible) are
// taken whenever they come and are never keys. Whatever happens to the terminal meanwhile (a
// continue after a stop, a resize) comes back from its waits as one value (`Came`): after
// either the next operation takes the size and the cursor's position afresh.
class PosixTerminal final : public Keyboard {
  public:
    // A terminal on a descriptor, which it takes over when `owned` (nothing when it is none).
    // `output`: whether the terminal places its cursor (cells) or only shows lines (TERM=dumb);
    // its keys are the same.
    static std::unique_ptr<PosixTerminal> open_on(int fd, bool owned, OutputKind output);
    ~PosixTerminal() override;
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    void restore();
    // The character set of the locale, in which the terminal shows and types.
    const Charset& charset() const { return *charset_; }

    // Cells, on a terminal that places its cursor.
    int width() const { return width_; }
    int height() const { return height_; }
    CellPosition cursor_at_start() const { return start_cursor_; }
    void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute);
    void scroll_up(std::uint8_t attribute);
    void move_cursor(CellPosition cell) { wanted_cursor_ = cell; }
    void show_cursor(bool visible);
    void flush();
    // After a continue or a resize: asks the terminal where its cursor stands now, waiting up
    // to the answer's bound; nothing when neither came since the last look.
    std::optional<CellPosition> ask_cursor_if_changed();

    // Lines, on a terminal that shows them: text as it stands, line feeds included, written now
    // or queued for the end's writing.
    void write_lines(std::string_view text);
    void queue_lines(std::string_view text) { output_.append(text); }
    // Whether the display changed since the last look (a continue; on a terminal that places its
    // cursor a resize too), taken: the lines' screen shows its live row again whole.
    bool take_display_change();

    Input wait_key() override;
    void enter_busy_mode() override;
    void discard_typed_ahead() override;

  private:
    using Mode = TerminalModes::Mode;

    PosixTerminal(int fd, const termios& saved, bool owned, OutputKind output);
    void ask_start_state();
    void take_size();
    // What a wait came back with beside what it waited for: a continue or a resize, noted for
    // the next operation, or another signal; true for any of them (the wait is made again).
    bool take_news(Came came);
    // The news the signals left since the last wait, without waiting.
    void look();
    // Reads what the terminal sends until the answers awaited came (the cursor's, or at the end
    // every one still due) or the deadline passed; but at the end a break request ends it too.
    enum class Answers : std::uint8_t { cursor, all_due };
    void read_answers(Answers awaited, Deadline deadline);
    // Takes at most `most` bytes of input. While a reply is typed that is one: the program takes
    // only what the replies use, and what follows the second reply's Enter stays for the shell.
    // False when the terminal is gone.
    bool read_input(std::size_t most = 1);
    // Hands the output to the terminal; waits for a terminal that does not read until a break
    // request, or, with a patience, at most that long each time. Tells whether all of it went.
    bool write_out(std::optional<std::chrono::milliseconds> patience);
    // The suspend key: the whole job stops.
    void suspend_job();
    // The terminal hung up (or cannot be waited on). Where the hangup is ignored (nohup) an
    // export goes on without a screen; anything else ends as the break does.
    void lose_terminal();

    int fd_;
    DescriptorLink link_;
    bool owned_;
    OutputKind output_kind_;
    bool job_of_its_own_;
    bool hangup_ignored_;
    bool gone_ = false;  // the terminal hung up
    TerminalModes modes_;
    bool restored_ = false;
    int width_ = 80;
    int height_ = 25;
    CellPosition start_cursor_;
    bool visible_at_start_ = true;
    // What the waits told since the operation that follows them: the display changed (a resize
    // or a continue), the program was continued while a question is asked.
    bool display_changed_ = false;
    bool continued_ = false;

    std::unique_ptr<Charset> charset_;  // the locale's: what is shown and typed
    TerminalOutput output_;
    CellPosition wanted_cursor_;
    bool cursor_shown_ = true;
    TerminalInput input_;
    std::chrono::steady_clock::time_point next_look_{};
};

}  // namespace topic_export::platform
