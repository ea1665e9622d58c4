#include "platform/posix/dumb_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/posix/job_control.hpp"
#include "platform/posix/locale_charset.hpp"
#include "platform/posix/posix_io.hpp"
#include "platform/posix/terminal_settings.hpp"
#include "platform/unattended.hpp"

namespace topic_export::platform {
namespace {

class DumbTerminal final : public ConsoleDevice {
  public:
    DumbTerminal(int fd, const termios& saved)
        : fd_(fd),
          saved_(saved),
          device_(
              charset_of_locale(CharsetUse::terminal),
              [fd](std::string_view bytes) { write_all(fd, bytes); },
              [fd]() -> std::optional<std::string> {
                  if (!wait_ready(fd, POLLIN)) return std::nullopt;
                  char chunk[256];
                  const ssize_t got = ::read(fd, chunk, sizeof chunk);
                  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return std::nullopt;
                  if (got <= 0) return std::string();  // the terminal hung up
                  return std::string(chunk, static_cast<std::size_t>(got));
              },
              control_byte_of(saved, VQUIT),
              {control_byte_of(saved, VSUSP), [this] { suspend(); }}) {
        // Keys one at a time, without the terminal's own echo and signal keys; the output keeps
        // its line handling, so that a line feed starts the next line.
        reading_ = saved_;
        reading_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
        reading_.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
        reading_.c_cc[VMIN] = 1;
        reading_.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &reading_);
    }
    ~DumbTerminal() override {
        restore();
        ::close(fd_);
    }
    DumbTerminal(const DumbTerminal&) = delete;
    DumbTerminal& operator=(const DumbTerminal&) = delete;

    Screen& screen() override { return device_.screen(); }
    Keyboard& keyboard() override { return device_.keyboard(); }
    void restore() override {
        if (restored_) return;
        restored_ = true;
        device_.restore();
        if (tcgetpgrp(fd_) == getpgrp()) tcsetattr(fd_, TCSANOW, &saved_);
    }

  private:
    // The suspend key at a question stops the job as it does during an export, the terminal's
    // settings given back meanwhile.
    void suspend() {
        if (!job_can_stop()) return;
        tcsetattr(fd_, TCSANOW, &saved_);
        stop_job();
        if (in_foreground(fd_)) tcsetattr(fd_, TCSANOW, &reading_);
    }

    int fd_;
    termios saved_;
    termios reading_{};
    UnattendedDevice device_;
    bool restored_ = false;
};

}  // namespace

std::unique_ptr<ConsoleDevice> open_dumb_terminal() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DumbTerminal>(fd, saved);
}

}  // namespace topic_export::platform
