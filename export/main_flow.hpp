#pragma once

#include "export/run_state.hpp"

namespace topic_export {

// The whole run after start-up: the dialogue, the topic lookup, the normal end.
void run_program(FlowServices& services, ExportProgress& progress);

// The normal end: every file still open is closed; a failure there is reported at this step.
void end_program(FlowServices& services);

// The program's main flow, with how far its export got.
class ExportFlow final : public MainFlow {
  public:
    void run_program(FlowServices& services) override {
        topic_export::run_program(services, progress_);
    }
    std::string progress_words(std::string_view question) const override {
        return progress_.words(question);
    }

  private:
    ExportProgress progress_;
};

}  // namespace topic_export
