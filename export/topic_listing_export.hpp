#pragma once

#include "export/run_state.hpp"

namespace topic_export {

// One topic's .DAT file becomes its .BBS listing in the start directory.
void export_topic(RunState& run, TopicRow& row);

}  // namespace topic_export
