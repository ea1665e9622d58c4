#pragma once

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/charset.hpp"
#include "platform/key_decoder.hpp"
#include "platform/posix/descriptor_link.hpp"
#include "platform/posix/terminal_input.hpp"
#include "platform/posix/terminal_modes.hpp"
#include "platform/posix/terminal_output.hpp"
#include "platform/posix/terminal_settings.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// The controlling terminal as the PC's text screen and keyboard. It is put into raw mode when
// opened; `restore` gives back its settings exactly, its cursor's visibility and its colours.
//
// While a reply is typed the terminal is read key by key. While the program is busy and is a
// job of its own it is not read at all: the kernel turns the quit key into SIGQUIT and the
// suspend key into SIGTSTP, and every other key stays in the terminal for whatever runs next.
// Inside another job (a wrapper script) the program reads the keys itself while busy, so that
// the quit key ends this program and not the script. The suspend key stops the whole job. The
// terminal's answers to the program's questions (where the cursor is, whether it is visible) are
// taken whenever they come and are never keys. After a resize or a stop and continue, the next
// operation takes the size and the cursor's position afresh.
class PosixTerminal final : public Screen, public Keyboard {
  public:
    // A terminal on a descriptor, which it takes over when `owned` (nothing when it is none).
    // `output`: whether the terminal places its cursor (cells) or only shows lines (TERM=dumb);
    // its keys are the same.
    static std::unique_ptr<PosixTerminal> open_on(int fd, bool owned, OutputKind output);
    ~PosixTerminal() override;
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    void restore();
    // On a terminal that shows lines: text for it as it stands, line feeds included, written
    // now or queued for the end's writing.
    void write_lines(std::string_view text);
    void queue_lines(std::string_view text) { output_.append(text); }
    // The character set of the locale, in which the terminal shows and types.
    const Charset& charset() const { return *charset_; }

    int width() const override { return width_; }
    int height() const override { return height_; }
    CellPosition cursor_at_start() const override { return start_cursor_; }
    void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) override;
    void scroll_up(std::uint8_t attribute) override;
    void move_cursor(CellPosition cell) override { wanted_cursor_ = cell; }
    void show_cursor(bool visible) override;
    void flush() override;
    std::optional<CellPosition> cursor_moved() override;
    bool continued() override;

    std::optional<Key> wait_key() override;
    void notice_typing() override;
    void discard_typed_ahead() override;

  private:
    using Mode = TerminalModes::Mode;

    PosixTerminal(int fd, const termios& saved, bool owned, OutputKind output);
    void ask_start_state();
    void take_size();
    // Reads what the terminal sends until the answers awaited came (the cursor's, or at the end
    // every one still due) or the deadline passed; but at the end a break request ends it too.
    enum class Answers : std::uint8_t { cursor, all_due };
    void read_answers(Answers awaited, Deadline deadline);
    // Takes at most `most` bytes of input. While a reply is typed that is one: the program takes
    // only what the replies use, and what follows the second reply's Enter stays for the shell.
    // False when the terminal is gone.
    bool read_input(std::size_t most = 1);
    // Takes the keys typed before the start; true when both replies were among them.
    bool take_typed_ahead();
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

    std::unique_ptr<Charset> charset_;  // the locale's: what is shown and typed
    TerminalOutput output_;
    CellPosition wanted_cursor_;
    bool cursor_shown_ = true;
    TerminalInput input_;
    std::chrono::steady_clock::time_point next_look_{};
};

}  // namespace topic_export::platform
