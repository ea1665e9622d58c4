#include "platform/posix/terminal/device.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/posix/signals/job_control.hpp"
#include "platform/posix/terminal/cells_screen.hpp"
#include "platform/posix/terminal/dumb_terminal.hpp"
#include "platform/posix/terminal/terminal.hpp"
#include "platform/posix/terminal/terminfo.hpp"

namespace topic_export::platform {
namespace {

// A terminal that places its cursor: the PC's screen is its cells.
class CellsTerminalDevice final : public ConsoleDevice {
  public:
    explicit CellsTerminalDevice(std::unique_ptr<PosixTerminal> terminal)
        : terminal_(std::move(terminal)), screen_(*terminal_) {}
    Screen& screen() override { return screen_; }
    Keyboard& keyboard() override { return *terminal_; }
    void restore() override { terminal_->restore(); }

  private:
    std::unique_ptr<PosixTerminal> terminal_;
    CellsScreen screen_;
};

std::unique_ptr<PosixTerminal> open_controlling_terminal(OutputKind output) {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return PosixTerminal::open_on(fd, true, output);
    if (errno != EMFILE && errno != ENFILE) return nullptr;
    // No descriptor left to open the terminal with: a standard descriptor that is this
    // session's controlling terminal is the same device.
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (isatty(standard) && is_controlling_terminal(standard)) {
            return PosixTerminal::open_on(standard, false, output);
        }
    }
    return nullptr;
}

// Standard input and output that are one terminal, which is not the process's controlling
// terminal: the program reads the quit and suspend keys there itself.
std::unique_ptr<PosixTerminal> open_standard_terminal(OutputKind output) {
    struct stat input_device {};
    struct stat output_device {};
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO) ||
        fstat(STDIN_FILENO, &input_device) != 0 || fstat(STDOUT_FILENO, &output_device) != 0 ||
        input_device.st_rdev != output_device.st_rdev) {
        return nullptr;
    }
    // A descriptor of its own, for reading and writing, that never becomes a controlling
    // terminal.
    const char* name = ttyname(STDIN_FILENO);
    if (name == nullptr) return nullptr;
    int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // The terminal of the user who ran su is not this user's to open again by name: the
        // standard input given serves, where it reads and writes.
        const int flags = fcntl(STDIN_FILENO, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) != O_RDWR) return nullptr;
        fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) return nullptr;
    }
    return PosixTerminal::open_on(fd, true, output);
}

}  // namespace

std::unique_ptr<ConsoleDevice> open_terminal_console() {
    const OutputKind output =
        terminal_places_cursor(std::getenv("TERM")) ? OutputKind::cells : OutputKind::lines;
    auto terminal = open_controlling_terminal(output);
    if (!terminal) terminal = open_standard_terminal(output);
    if (!terminal) return nullptr;
    if (output == OutputKind::lines) return dumb_terminal_device(std::move(terminal));
    return std::make_unique<CellsTerminalDevice>(std::move(terminal));
}

}  // namespace topic_export::platform
