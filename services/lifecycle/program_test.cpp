#include "services/lifecycle/program.hpp"

#include <gtest/gtest.h>

#include <array>

#include "testing/injected_machine.hpp"

namespace topic_export {
namespace {

TEST(FailureReport, NamesTheNumberAndTheLocation) {
    EXPECT_EQ(failure_report(RunError{76, 1234}), "Error 76 at pgm-ctr: 1234");
    EXPECT_EQ(failure_report(RunError{76, 1234}).size(), 25u);
    EXPECT_EQ(failure_report(RunError{7, 0}), "Error 7");
}

// A deliverable of three steps: a failure is reported at the location of the step the flow is
// at, and a step beyond its table has none.
TEST(FailureReport, GivesTheLocationOfTheStepTheFlowIsAt) {
    static constexpr std::array<std::uint16_t, 3> locations{10, 20, 30};
    const Deliverable deliverable{"three-steps", 0, platform::ProcessorClass::i8086, "", locations};
    for (const auto& [step, report] : std::vector<std::pair<std::size_t, std::string>>{
             {0, "Error 53 at pgm-ctr: 10"}, {2, "Error 53 at pgm-ctr: 30"}, {3, "Error 53"}}) {
        testing::MemoryScreen screen(80, 25, {1, 1});
        testing::InjectedMachine machine(testing::accepted_machine(), &screen);
        Program(deliverable, machine).run([&](Runtime& runtime) {
            runtime.at(step);
            throw RunError{53};
        });
        EXPECT_EQ(screen.row_text(2), report) << step;
    }
}

}  // namespace
}  // namespace topic_export
