#pragma once

#include "services/lifecycle/deliverable.hpp"
#include "services/lifecycle/program.hpp"

namespace topic_export {

// A deliverable's whole process on this host, from its command line: an answer (--help,
// --version) or a refusal of the command line, else one run of the main flow. Gives the exit
// code.
int run_process(const Deliverable& deliverable, MainFlow& main_flow, int argc,
                const char* const* argv);

}  // namespace topic_export
