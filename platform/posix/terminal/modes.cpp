#include "platform/posix/terminal/modes.hpp"

#include <fcntl.h>

#include "platform/posix/signals/job_control.hpp"
#include "platform/posix/signals/state.hpp"

namespace topic_export::platform {

TerminalModes::TerminalModes(int fd, const termios& saved, bool job_of_its_own, OutputKind output)
    : fd_(fd),
      saved_(saved),
      saved_flags_(fcntl(fd, F_GETFL)),
      reading_settings_(raw_settings(saved, output)),
      busy_settings_(busy_settings(saved, job_of_its_own, output)) {
    if (saved_flags_ >= 0) fcntl(fd_, F_SETFL, saved_flags_ | O_NONBLOCK);
}

void TerminalModes::apply(Mode mode) {
    if (mode_ == mode) return;
    // The continue handler sets the settings noted last: it must never see the mode that
    // is being left once the terminal has the new one.
    const TerminalSignalsHeld held;
    const termios& settings = mode == Mode::reading ? reading_settings_ : busy_settings_;
    note_active_settings(settings);
    mode_ = mode;
    if (in_foreground(fd_)) {
        tcsetattr(fd_, TCSANOW, &settings);
    } else {
        pending_ = true;
    }
}

void TerminalModes::take_again_if_pending() {
    if (!pending_ || !in_foreground(fd_)) return;
    pending_ = false;
    take_terminal_again();
}

void TerminalModes::keep_reading_settings() {
    // A shell may set the terminal after it continued the program, or continue it before it
    // gives it the terminal: the program takes it again once it is in front.
    if (!in_foreground(fd_)) return;
    termios now{};
    if (!pending_ && tcgetattr(fd_, &now) == 0 && same_settings(now, reading_settings_)) return;
    pending_ = false;
    take_terminal_again();
}

void TerminalModes::give_back(bool in_front) {
    if (in_front) tcsetattr(fd_, TCSANOW, &saved_);
    if (saved_flags_ >= 0) fcntl(fd_, F_SETFL, saved_flags_);
}

}  // namespace topic_export::platform
