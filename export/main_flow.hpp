#pragma once

#include "export/run_state.hpp"

namespace topic_export {

// The normal end: every file still open is closed; a failure there is reported at this step.
void end_program(FlowServices& services);

// The program's main flow, with how far its export got.
class ExportFlow final : public MainFlow {
  public:
    // The whole run after start-up: the dialogue, the topic lookup, the normal end.
    void run(FlowServices& services) override;
    std::string progress_words(std::string_view question) const override {
        return progress_.words(question);
    }

  private:
    ExportProgress progress_;
};

}  // namespace topic_export
