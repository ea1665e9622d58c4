#pragma once

#include <memory>

#include "platform/machine.hpp"
#include "platform/posix/terminal/terminal.hpp"

namespace topic_export::platform {

// A terminal that cannot place its cursor (TERM=dumb: an editor's shell buffer, a serial line
// without cursor addressing), opened as a terminal that shows lines: no escape sequence is ever
// sent. The screen is the 80 x 25 screen of lines of an unattended run (lines_screen.hpp), its
// rows written as they pass and a question's row shown as it is typed; the keys are the
// terminal's, read as on every other terminal, during an export too.
std::unique_ptr<ConsoleDevice> dumb_terminal_device(std::unique_ptr<PosixTerminal> terminal);

}  // namespace topic_export::platform
