#pragma once

#include <windows.h>

#include <deque>
#include <optional>

#include "platform/screen.hpp"

namespace topic_export::platform {

// A key event as the PC keyboard gives it: its key, or the break (VK_CANCEL, Ctrl+Break); nothing
// for a key that gives no key of its own (a modifier alone, a key release).
struct ConsoleKey {
    Key key;
    bool is_break = false;
};
std::optional<ConsoleKey> console_key_of(const KEY_EVENT_RECORD& event);

// The console's input as the PC keyboard: key events with processed input off, so that Ctrl+C
// is a character as on the PC; Ctrl+Break reaches the program through the console-control
// handler, also while it is busy. Every other key typed while it is busy stays in the console's
// input for whatever reads next.
class ConsoleInput {
  public:
    explicit ConsoleInput(HANDLE input);

    Input wait_key();
    void discard_typed_ahead();
    // Whether a resize of the window came among the events read since the last call.
    bool take_resized();
    // The input mode as it was.
    void restore();

  private:
    void read_events();

    HANDLE input_;
    DWORD saved_mode_ = 0;
    bool resized_ = false;
    std::deque<Key> keys_;
};

}  // namespace topic_export::platform
