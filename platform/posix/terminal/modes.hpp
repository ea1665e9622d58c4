#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

#include "platform/posix/terminal/settings.hpp"

namespace topic_export::platform {

// The terminal's settings as the program sets them: the reading mode while a reply is typed,
// the busy mode during an export, and at the end the settings it had before, with its
// descriptor's flags. Meanwhile writes to it never block, so that a terminal that stops reading
// cannot hold up the break.
class TerminalModes {
  public:
    enum class Mode : std::uint8_t { reading, busy };

    TerminalModes(int fd, const termios& saved, bool job_of_its_own, OutputKind output);
    const termios& saved() const { return saved_; }
    std::optional<Mode> mode() const { return mode_; }

    // The mode's settings, now where the program is the terminal's foreground job, otherwise
    // once it is again (they are pending).
    void apply(Mode mode);
    // The program was continued in the background: its settings wait until it is in front.
    void note_pending() { pending_ = true; }
    bool pending() const { return pending_; }
    // The continue's handler took the terminal in front: nothing is pending any more.
    void note_taken_again() { pending_ = false; }
    // In front with the settings pending: the terminal is the program's again (its settings
    // and its cursor), and the display is taken afresh.
    void take_again_if_pending();
    // Waiting for a key in front: the reading settings are the terminal's again if anything
    // else (a shell that set the terminal after it continued the program) changed them.
    void keep_reading_settings();
    // The settings the terminal had before; `in_front`: they are set (otherwise the terminal is
    // the shell's, and only the descriptor's flags are given back).
    void give_back(bool in_front);

  private:
    int fd_;
    termios saved_;
    int saved_flags_;
    termios reading_settings_;
    termios busy_settings_;
    std::optional<Mode> mode_;
    bool pending_ = false;
};

}  // namespace topic_export::platform
