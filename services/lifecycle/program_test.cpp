/*
 * Checks how failures are worded and located, and how an ending's facts become an exit status. The
 * wording and status tests call plain functions, while the location test drives a whole Program on
 * an injected machine and reads the report back from a memory screen.
 */
#include "services/lifecycle/program.hpp"

#include <gtest/gtest.h>

#include <array>

#include "testing/flow_of.hpp"
#include "testing/injected_machine.hpp"

namespace topic_export {
namespace {

TEST(FailureReport, NamesTheNumberAndTheLocation) {
    EXPECT_EQ(failure_report(RunError{76, 1234}), "Error 76 at pgm-ctr: 1234");
    // Counted out: "Error 76" is 8 characters, " at pgm-ctr: " is 13 and "1234" is 4.
    EXPECT_EQ(failure_report(RunError{76, 1234}).size(), 25u);
    EXPECT_EQ(failure_report(RunError{7, 0}), "Error 7");
}

// A failure is reported at the location the flow set, unless it brings its own; before the
// flow sets one the report has none.
TEST(FailureReport, GivesTheLocationTheFlowIsAt) {
    static constexpr std::array<std::uint16_t, 1> locations{10};
    const Deliverable deliverable{"one-step", 0, platform::ProcessorClass::i8086, "", locations};
    struct Case {
        std::uint16_t location;
        RunError failure;
        std::string report;
    };
    // In order: the flow's location fills the gap, the failure's own 77 beats the flow's 30, and
    // with neither the location is left out.
    for (const auto& test : std::vector<Case>{{30, RunError{53}, "Error 53 at pgm-ctr: 30"},
                                              {30, RunError{53, 77}, "Error 53 at pgm-ctr: 77"},
                                              {0, RunError{53}, "Error 53"}}) {
        // A new screen and machine for each case, so an earlier report cannot satisfy a later
        // check.
        testing::MemoryScreen screen(80, 25, {1, 1});
        testing::InjectedMachine machine(testing::accepted_machine(), &screen);
        testing::run_flow(Program(deliverable, machine), [&](FlowServices& services) {
            services.location = test.location;
            throw test.failure;
        });
        // The cursor starts at {1, 1} and the report ends the current line first, so it stands on
        // row 2.
        EXPECT_EQ(screen.row_text(2), test.report) << test.location;
    }
}

TEST(ExitStatus, TheFirstFactThatHoldsGivesTheStatus) {
    using Reason = ExitStatus::Reason;
    struct Case {
        const char* what;
        Ending ending;
        ExitStatus status;
    };
    // Facts of lower rank are left set in most cases, so swapping two checks in exit_status_of
    // makes a case fail. Signal 15 gives 143 and signal 2 gives 130.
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
