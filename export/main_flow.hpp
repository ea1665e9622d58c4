#pragma once

#include "export/run_state.hpp"

namespace topic_export {

// The whole run after start-up: the dialogue, the topic lookup, the normal end.
void run_program(Runtime& runtime, ExportProgress& progress);

// The normal end: every file still open is closed; a failure there is reported at this step.
void end_program(Runtime& runtime);

// The program's main flow, with how far its export got.
class ExportFlow final : public MainFlow {
  public:
    void run(Runtime& runtime) override { run_program(runtime, progress_); }
    std::string progress_words(std::string_view question) const override {
        return progress_.words(question);
    }

  private:
    ExportProgress progress_;
};

}  // namespace topic_export
