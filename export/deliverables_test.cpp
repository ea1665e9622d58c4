// Each deliverable's start-up requirements and location numbers.
#include "export/deliverables.hpp"

#include <gtest/gtest.h>

#include "export/main_flow.hpp"
#include "testing/flow_of.hpp"
#include "testing/forwarding_files.hpp"
#include "testing/golden.hpp"
#include "testing/injected_machine.hpp"
#include "testing/reports.hpp"

namespace topic_export {
namespace {

using platform::ProcessorClass;
using testing::InjectedMachine;

// Sets just the three properties the start-up checks are tried with here; the rest of the profile
// keeps its defaults.
platform::MachineProfile machine(std::uint8_t dos, std::uint64_t memory, ProcessorClass processor) {
    platform::MachineProfile profile;
    profile.dos_major = dos;
    profile.memory_available = memory;
    profile.processor = processor;
    return profile;
}

// Runs the whole Program on a machine without a screen, so even an accepted machine stops before
// the main flow. Exit code, standard output and the count of consoles opened tell a refusal from
// an acceptance.
TEST(StartUp, RefusesUnsuitableMachinesInTheOrderOfTheChecks) {
    struct Case {
        const Deliverable& deliverable;
        platform::MachineProfile machine;
        std::string message;
    };
    // The rows that fail several checks fix the order: DOS version, then memory, then processor.
    // machine(1, 100, i8086) fails all three and is told "No DOS 2.0+"; machine(5, 83'503, i8086)
    // fails the last two and is told "Program too big". The memory limits are inclusive and
    // differ: 83,504 passes for the first deliverable and 83,488 for the 386 one, while one less
    // is refused.
    const std::vector<Case> cases{
        {topic_export_deliverable, machine(5, 640'000, ProcessorClass::i8086), "No 80286+"},
        {topic_export_deliverable, machine(5, 640'000, ProcessorClass::i80286), ""},
        {topic_export_386_deliverable, machine(5, 640'000, ProcessorClass::i80286), "No 80386+"},
        {topic_export_386_deliverable, machine(3, 640'000, ProcessorClass::i80386), ""},
        {topic_export_deliverable, machine(5, 83'503, ProcessorClass::i8086), "Program too big"},
        {topic_export_deliverable, machine(5, 83'504, ProcessorClass::i80386), ""},
        {topic_export_386_deliverable, machine(5, 83'487, ProcessorClass::i80386),
         "Program too big"},
        {topic_export_386_deliverable, machine(5, 83'488, ProcessorClass::i80386), ""},
        {topic_export_deliverable, machine(1, 100, ProcessorClass::i8086), "No DOS 2.0+"},
        {topic_export_386_deliverable, machine(1, 640'000, ProcessorClass::i80386), "No DOS 2.0+"},
        {topic_export_deliverable, machine(2, 640'000, ProcessorClass::i80286), ""},
    };
    for (const auto& test : cases) {
        // A fresh machine for each case, so the counts checked below belong to this run alone.
        InjectedMachine injected(test.machine);
        bool main_flow_ran = false;
        const int exit_code = testing::run_flow(Program(test.deliverable, injected),
                                                [&](FlowServices&) { main_flow_ran = true; });
        // A refusal ends with 0, as it always did; no screen at all is failure 244.
        EXPECT_EQ(exit_code, test.message.empty() ? 244 : 0);
        // Holds on both paths: a refused start must also take its handlers down again.
        EXPECT_EQ(injected.handlers_installed, 1);
        EXPECT_EQ(injected.handlers_removed, 1);
        EXPECT_FALSE(main_flow_ran);
        if (test.message.empty()) {
            // Accepted: the next step asks for the screen, which this machine lacks.
            EXPECT_EQ(injected.standard_output, "");
            EXPECT_EQ(injected.consoles_opened, 1);
            // With no screen to write on, the failure goes to standard error, and without a
            // location.
            EXPECT_EQ(injected.standard_error, "Error 244\n");
        } else {
            EXPECT_EQ(injected.standard_output, test.message) << test.deliverable.name;
            EXPECT_EQ(injected.consoles_opened, 0) << "the terminal was touched";
        }
    }
}

TEST(Locations, EveryStepHasTheLocationOfTheGoldenTableInBothDeliverables) {
    const auto& golden = testing::expected_locations();
    // Both sizes are asserted before the loop, since a shorter table would be read past its end.
    ASSERT_EQ(golden.size(), 36u);
    ASSERT_EQ(step_count, golden.size());
    for (std::size_t index = 0; index < step_count; ++index) {
        const Step step = static_cast<Step>(index);
        // The enumerator's value is the index into the locations, so a step inserted or moved in
        // the enumeration shows up here by name.
        EXPECT_EQ(testing::step_name(step), golden[index].step) << "step " << index;
        EXPECT_EQ(topic_export_deliverable.location(index), golden[index].location)
            << "topic-export " << golden[index].step;
        EXPECT_EQ(topic_export_386_deliverable.location(index), golden[index].location_386)
            << "topic-export-386 " << golden[index].step;
    }
}

TEST(Locations, TheGoldenTableHoldsTheNumbersOfTheFailureReports) {
    // A few rows spelled out here too: the golden table itself cannot drift.
    struct Case {
        Step step;
        std::uint16_t location;
        std::uint16_t location_386;
    };
    // The two columns agree up to 479, then the 386 numbers fall behind: by one at 584 against
    // 583, by two at 975 against 973. A single offset cannot turn one column into the other.
    for (const auto& [step, location, location_386] : std::vector<Case>{
             {Step::take_start_directory, 243, 243},
             {Step::open_paths_file, 363, 363},
             {Step::read_paths_record, 394, 394},
             {Step::topic_table_range, 479, 479},
             {Step::close_all_at_end, 584, 583},
             {Step::open_data_file, 667, 666},
             {Step::data_file_range, 727, 726},
             {Step::write_entry_description, 899, 898},
             {Step::close_data_file, 975, 973},
             {Step::close_listing_file, 982, 980},
         }) {
        EXPECT_EQ(testing::expected_location(step, topic_export_deliverable), location);
        EXPECT_EQ(testing::expected_location(step, topic_export_386_deliverable), location_386);
    }
}

TEST(Locations, EachDeliverableNumbersItsStepsInProgramOrder) {
    for (const Deliverable* deliverable :
         {&topic_export_deliverable, &topic_export_386_deliverable}) {
        ASSERT_EQ(deliverable->locations.size(), step_count);
        for (std::size_t index = 1; index < step_count; ++index) {
            // Strictly less, so two steps sharing a number fail too: a reported location has to
            // point to one step.
            EXPECT_LT(deliverable->location(index - 1), deliverable->location(index))
                << deliverable->name << " step " << index;
        }
        // step_count is one past the last valid index, and the lookup answers 0 there.
        EXPECT_EQ(deliverable->location(step_count), 0) << "no step, no location";
    }
}

// Closes that fail as a drive that is not ready makes them fail (critical code 2).
class FailingCloses final : public testing::ForwardingFiles {
  public:
    using ForwardingFiles::ForwardingFiles;
    bool close(platform::Handle handle) override {
        // The wrapped file is really closed; only the result is turned into a failure.
        inner_.close(handle);
        return false;
    }
    // The test below expects this error to be reported as failure 71.
    platform::DosError last_error() const override { return platform::DosError{21, 2}; }
};

TEST(NormalEnd, AFailureToCloseTheFilesIsReportedAtItsOwnLocation) {
    for (const Deliverable* deliverable :
         {&topic_export_deliverable, &topic_export_386_deliverable}) {
        testing::MemoryScreen screen(80, 25, {1, 3});
        InjectedMachine injected(machine(5, 640'000, ProcessorClass::i80386), &screen);
        FailingCloses failing(injected.memory_files());
        // The wrapper has to be in place before Program runs, so that the closes at the end go
        // through it.
        injected.use_files(failing);
        const int exit_code =
            testing::run_flow(Program(*deliverable, injected), [&](FlowServices& services) {
                // Leaves a file open on purpose: the end needs something to close for a close to
                // fail.
                services.files.open_record_file(TextValue("NULL:"), 1, 360);
                end_program(services);
            });
        // A failure reported on the screen still ends with 0, unlike the 244 of a machine without
        // one.
        EXPECT_EQ(exit_code, 0);
        const std::string expected = testing::report_at(71, Step::close_all_at_end, *deliverable);
        EXPECT_EQ(screen.row_text(4), expected);
        EXPECT_EQ(screen.row_text(3), "");
        // Columns count from 1, so the cursor rests just after the report's last character, on the
        // same row.
        EXPECT_EQ(screen.cursor(),
                  (platform::CellPosition{static_cast<int>(expected.size()) + 1, 4}));
        EXPECT_TRUE(injected.console_restored);
        EXPECT_EQ(injected.handlers_removed, 1);
    }
}

}  // namespace
}  // namespace topic_export
