#pragma once

#include <memory>

#include "platform/machine.hpp"

namespace topic_export::platform {

// The controlling terminal when it cannot place its cursor (TERM=dumb: an editor's shell
// buffer, a serial line without cursor addressing): no escape sequence is ever sent. The screen
// is the 80 x 25 screen of an unattended run, its rows written as they pass and a question's
// row shown as it is typed; keys are read as an unattended run reads its input, and the
// terminal's quit key is still the break. Nothing when there is no controlling terminal.
std::unique_ptr<ConsoleDevice> open_dumb_terminal();

}  // namespace topic_export::platform
