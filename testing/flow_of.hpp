#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "services/lifecycle/program.hpp"

namespace topic_export::testing {

// A test's own main flow from a function; it tells nothing of its progress.
class FlowOf final : public MainFlow {
  public:
    explicit FlowOf(std::function<void(Runtime&)> body) : body_(std::move(body)) {}
    void run(Runtime& runtime) override { body_(runtime); }
    std::string progress_words(std::string_view) const override { return {}; }

  private:
    std::function<void(Runtime&)> body_;
};

inline int run_flow(Program&& program, std::function<void(Runtime&)> body) {
    FlowOf flow(std::move(body));
    return program.run(flow);
}

}  // namespace topic_export::testing
