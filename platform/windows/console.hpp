#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "platform/screen.hpp"
#include "platform/windows/console_input.hpp"
#include "platform/windows/console_output.hpp"

namespace topic_export::platform {

// The Windows console as the PC's text screen (`ConsoleOutput`) and keyboard (`ConsoleInput`).
// `restore` gives back the input mode, the cursor's shape and visibility and the text attribute.
class WindowsConsole final : public Screen, public Keyboard {
  public:
    // Nothing when the process has no console.
    static std::unique_ptr<WindowsConsole> open();
    ~WindowsConsole() override;
    WindowsConsole(const WindowsConsole&) = delete;
    WindowsConsole& operator=(const WindowsConsole&) = delete;

    void restore();

    int width() const override { return output_.width(); }
    int height() const override { return output_.height(); }
    CellPosition cursor_at_start() const override { return output_.cursor_at_start(); }
    void put(CellPosition cell, std::string_view bytes, std::uint8_t attribute) override {
        output_.put(cell, bytes, attribute);
    }
    void scroll_up(std::uint8_t attribute) override { output_.scroll_up(attribute); }
    void move_cursor(CellPosition cell) override { output_.move_cursor(cell); }
    void show_cursor(bool visible) override { output_.show_cursor(visible); }
    void flush() override { output_.flush(); }
    std::optional<CellPosition> ask_cursor_if_changed() override;

    Input wait_key() override { return input_.wait_key(); }
    void enter_busy_mode() override {}
    void discard_typed_ahead() override { input_.discard_typed_ahead(); }

  private:
    WindowsConsole(HANDLE input, HANDLE output);

    HANDLE input_handle_;
    HANDLE output_handle_;
    ConsoleInput input_;
    ConsoleOutput output_;
    bool restored_ = false;
};

}  // namespace topic_export::platform
