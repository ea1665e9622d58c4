/*
 * Joins a LinesScreen to a terminal that shows lines: the screen turns its rows into text, and a
 * callback passes that text to the terminal, which also serves as the keyboard. Until the end text
 * is written at once; during restore it is queued.
 */
#include "platform/posix/terminal/dumb_terminal.hpp"

#include "platform/lines_screen.hpp"

namespace topic_export::platform {
namespace {

class DumbTerminalDevice final : public ConsoleDevice {
  public:
    explicit DumbTerminalDevice(std::unique_ptr<PosixTerminal> terminal)
        : terminal_(std::move(terminal)),
          screen_(
              terminal_->charset(),
              [this](std::string_view text) {
                  // At the end the rows left only queue: the end waits a while for them.
                  if (ending_) {
                      terminal_->queue_lines(text);
                  } else {
                      terminal_->write_lines(text);
                  }
              },
              true, [this] { return terminal_->take_display_change(); }) {}

    Screen& screen() override { return screen_; }
    Keyboard& keyboard() override { return *terminal_; }
    void restore() override {
        // Set before finish, whose last rows come through the callback and must find it true; the
        // terminal is restored last, once they are queued.
        ending_ = true;
        screen_.finish();
        terminal_->restore();
    }

  private:
    // Declared before the screen, which takes the terminal's character set when it is built.
    std::unique_ptr<PosixTerminal> terminal_;
    LinesScreen screen_;
    bool ending_ = false;
};

}  // namespace

std::unique_ptr<ConsoleDevice> dumb_terminal_device(std::unique_ptr<PosixTerminal> terminal) {
    return std::make_unique<DumbTerminalDevice>(std::move(terminal));
}

}  // namespace topic_export::platform
