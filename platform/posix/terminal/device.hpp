#pragma once

#include <memory>

#include "platform/machine.hpp"

namespace topic_export::platform {

// The terminal the program is run from, as its console: the controlling terminal, or standard
// input and output where they are one terminal that is not the controlling one (su -c,
// runuser, setsid). Where TERM names a terminal that cannot place its cursor it shows lines.
// Nothing when there is no terminal.
std::unique_ptr<ConsoleDevice> open_terminal_console();

}  // namespace topic_export::platform
