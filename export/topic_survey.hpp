#pragma once

#include "export/run_state.hpp"

namespace topic_export {

// Seeing before writing: what a run would touch, shown with nothing written and no file
// created (record files are opened for reading alone; one that is missing reads as empty).

// One row of the installation's topic table: its letter, its name, how many entries its
// records file holds (or that it is missing or cannot be read), and the listing it would write.
void list_topic(RunState& run, TopicRow& row);

// A matching topic as a run would export it: its records file opened and every record read at
// the run's own steps (a failure is the run's, at its location), its listing named with its
// line count and whether it exists today; nothing is written.
void preview_topic(RunState& run, TopicRow& row);

}  // namespace topic_export
