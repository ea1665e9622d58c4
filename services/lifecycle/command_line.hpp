#pragma once

#include <optional>
#include <span>
#include <string>

#include "services/lifecycle/deliverable.hpp"

namespace topic_export {

// What `--help` or `--version` asks for (the first of them given), to be written on standard
// output before anything else runs; nothing for any other command line, whose arguments the
// program ignores.
std::optional<std::string> command_line_answer(const Deliverable& deliverable,
                                               std::span<const char* const> arguments);

}  // namespace topic_export
