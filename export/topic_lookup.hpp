#pragma once

#include "export/run_state.hpp"

namespace topic_export {

// Every row of database.cfg whose letter is the operator's is exported, in row order; or, for a
// run that writes nothing, previewed, or every row listed.
void look_up_topics(RunState& run);

}  // namespace topic_export
