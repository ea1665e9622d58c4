#pragma once

#include "platform/posix/descriptor_link.hpp"
#include "platform/posix/terminal/input.hpp"
#include "platform/screen.hpp"

// The terminal's start: the keys typed before the program, and where the dialogue begins.
namespace topic_export::platform {

// Takes what was typed (or pasted) before the start, which answers the questions; true when
// both replies were among it (the terminal is then asked nothing).
bool take_typed_ahead(const DescriptorLink& link, TerminalInput& input, int width, int height);

// Where the dialogue starts from the cursor the terminal has at the start; `scrolls`: the
// bottom row is to scroll up first; `moved`: the terminal's cursor is not where it was.
struct DialogueStart {
    CellPosition cell;
    bool scrolls = false;
    bool moved = false;
};
DialogueStart dialogue_start(CellPosition cursor, int width, int height);

}  // namespace topic_export::platform
