#pragma once

#include "export/deliverables.hpp"
#include "export/records.hpp"
#include "services/lifecycle/program.hpp"

namespace topic_export {

// The run state of the main flow, alive until the program ends.
struct RunState {
    Runtime& runtime;
    TextValue start_directory;
    FixedField<40> install_directory;
    FixedField<1> topic_letter;
    TextValue data_directory;
};

// File numbers by role.
inline constexpr FileNumber paths_file = 1;
inline constexpr FileNumber topic_table_file = 2;
inline constexpr FileNumber data_file = 3;
inline constexpr FileNumber listing_file = 4;

// The whole run after start-up: the dialogue, the topic lookup, the normal end.
void run_program(Runtime& runtime);
// Every row of database.cfg whose letter is the operator's is exported, in row order.
void look_up_topics(RunState& run);
// One topic's .DAT file becomes its .BBS listing in the start directory.
void export_topic(RunState& run, TopicRow& row);

// The normal end: every file still open is closed; a failure there is reported at this step.
void end_program(Runtime& runtime);

}  // namespace topic_export
