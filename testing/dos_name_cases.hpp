#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "platform/machine.hpp"
#include "testing/memory_console.hpp"

namespace topic_export::testing {

// A machine of this host's own file services, with the memory screen and the typed replies.
using MachineMaker = std::function<std::unique_ptr<platform::Machine>(testing::MemoryScreen& screen,
                                                                      std::string_view replies)>;

// One DOS name, one meaning: the same replies and record fields, run through the whole program
// on this host's files in a temporary directory, each end with the same outcome on every host
// (the report, and where the listing went with what in it).
void expect_one_outcome_per_dos_name(const MachineMaker& make_machine);

}  // namespace topic_export::testing
