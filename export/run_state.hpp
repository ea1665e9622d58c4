#pragma once

#include "export/deliverables.hpp"
#include "export/export_progress.hpp"
#include "export/records.hpp"
#include "services/lifecycle/program.hpp"

namespace topic_export {

// The run state of the main flow, alive until the program ends.
struct RunState {
    FlowServices& services;
    ExportProgress& progress;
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

// The flow is at `step`: a failure from here on is reported at its location.
inline void at(FlowServices& services, Step step) {
    services.location = location_of(services.deliverable, step);
}

}  // namespace topic_export
