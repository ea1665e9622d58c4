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
    for (const auto& test : std::vector<std::pair<std::size_t, std::string>>{
             {0, "Error 53 at pgm-ctr: 10"}, {2, "Error 53 at pgm-ctr: 30"}, {3, "Error 53"}}) {
        testing::MemoryScreen screen(80, 25, {1, 1});
        testing::InjectedMachine machine(testing::accepted_machine(), &screen);
        Program(deliverable, machine).run([&](Runtime& runtime) {
            runtime.at(test.first);
            throw RunError{53};
        });
        EXPECT_EQ(screen.row_text(2), test.second) << test.first;
    }
}

TEST(ExitStatus, TheFirstFactThatHoldsGivesTheStatus) {
    using Reason = ExitStatus::Reason;
    struct Case {
        const char* what;
        Ending ending;
        ExitStatus status;
    };
    const std::vector<Case> cases{
        {"a terminal, whatever happened", {false, 76, true, true, 15, true}, {Reason::normal, 0}},
        {"unattended, all well", {true, 0, false, false, 0, false}, {Reason::normal, 0}},
        {"a failure report before all else",
         {true, 76, true, true, 15, true},
         {Reason::failure, 76}},
        {"failure 255", {true, 255, false, false, 0, false}, {Reason::failure, 255}},
        {"input unreadable before its end",
         {true, 0, true, true, 15, true},
         {Reason::input_failed, 1}},
        {"input ended before a signal", {true, 0, false, true, 15, true}, {Reason::input_ended, 2}},
        {"a signal before the transcript",
         {true, 0, false, false, 15, true},
         {Reason::signal, 143}},
        {"SIGINT", {true, 0, false, false, 2, false}, {Reason::signal, 130}},
        {"the transcript unwritable", {true, 0, false, false, 0, true}, {Reason::output_failed, 1}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(exit_status_of(test.ending), test.status) << test.what;
    }
}

}  // namespace
}  // namespace topic_export
