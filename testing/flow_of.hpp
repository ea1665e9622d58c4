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
    explicit FlowOf(std::function<void(FlowServices&)> body) : body_(std::move(body)) {}
    void run(FlowServices& services) override { body_(services); }
    std::string progress_words(std::string_view) const override { return {}; }

  private:
    std::function<void(FlowServices&)> body_;
};

inline int run_flow(Program&& program, std::function<void(FlowServices&)> body) {
    FlowOf flow(std::move(body));
    return program.run(flow);
}

}  // namespace topic_export::testing
