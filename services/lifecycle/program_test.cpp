#include "services/lifecycle/program.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "testing/injected_machine.hpp"

namespace topic_export {
namespace {

using platform::ProcessorClass;
using testing::InjectedMachine;

platform::MachineProfile machine(std::uint8_t dos, std::uint64_t memory, ProcessorClass processor) {
    platform::MachineProfile profile;
    profile.dos_major = dos;
    profile.memory_available = memory;
    profile.processor = processor;
    return profile;
}

TEST(StartUp, RefusesUnsuitableMachinesInTheOrderOfTheChecks) {
    struct Case {
        const Deliverable& deliverable;
        platform::MachineProfile machine;
        std::string message;
    };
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
        InjectedMachine injected(test.machine);
        bool main_flow_ran = false;
        const int exit_code =
            Program(test.deliverable, injected).run([&](Runtime&) { main_flow_ran = true; });
        // A refusal ends with 0, as it always did; no screen at all is failure 244.
        EXPECT_EQ(exit_code, test.message.empty() ? 244 : 0);
        EXPECT_EQ(injected.handlers_installed, 1);
        EXPECT_EQ(injected.handlers_removed, 1);
        EXPECT_FALSE(main_flow_ran);
        if (test.message.empty()) {
            // Accepted: the next step asks for the screen, which this machine lacks.
            EXPECT_EQ(injected.standard_output, "");
            EXPECT_EQ(injected.consoles_opened, 1);
            EXPECT_EQ(injected.standard_error, "Error 244\n");
        } else {
            EXPECT_EQ(injected.standard_output, test.message) << test.deliverable.name;
            EXPECT_EQ(injected.consoles_opened, 0) << "the terminal was touched";
        }
    }
}

TEST(Locations, BothDeliverablesHoldTheirNumbersInProgramOrder) {
    struct Case {
        Step step;
        std::uint16_t topic_export;
        std::uint16_t topic_export_386;
    };
    const std::vector<Case> table{
        {Step::take_start_directory, 243, 243},
        {Step::open_paths_file, 363, 363},
        {Step::read_paths_record, 394, 394},
        {Step::open_topic_table, 448, 448},
        {Step::topic_table_length, 468, 468},
        {Step::topic_table_range, 479, 479},
        {Step::read_topic_row, 528, 528},
        {Step::close_all_at_end, 584, 583},
        {Step::open_data_file, 667, 666},
        {Step::data_file_length, 716, 715},
        {Step::data_file_range, 727, 726},
        {Step::create_listing_file, 813, 812},
        {Step::read_entry, 858, 857},
        {Step::write_entry_name, 878, 877},
        {Step::write_entry_separator, 885, 884},
        {Step::write_entry_description, 899, 898},
        {Step::end_entry_line, 903, 902},
        {Step::close_data_file, 975, 973},
        {Step::close_listing_file, 982, 980},
    };
    for (const auto& [step, first, second] : table) {
        EXPECT_EQ(topic_export_deliverable.locations[step], first);
        EXPECT_EQ(topic_export_386_deliverable.locations[step], second);
    }
    for (const Deliverable* deliverable :
         {&topic_export_deliverable, &topic_export_386_deliverable}) {
        for (std::size_t index = 1; index < step_count; ++index) {
            EXPECT_LT(deliverable->locations[static_cast<Step>(index - 1)],
                      deliverable->locations[static_cast<Step>(index)])
                << deliverable->name << " step " << index;
        }
    }
}

TEST(NormalEnd, AFailureToCloseTheFilesIsReportedAtItsOwnLocation) {
    for (const Deliverable* deliverable :
         {&topic_export_deliverable, &topic_export_386_deliverable}) {
        platform::MemoryScreen screen(80, 25, {1, 3});
        InjectedMachine injected(machine(5, 640'000, ProcessorClass::i80386), &screen);
        const int exit_code = Program(*deliverable, injected).run([&](Runtime& runtime) {
            runtime.files.open_record_file(TextValue("NULL:"), 1, 360);
            injected.host_files().inject_failures(
                [](platform::HostCall call) -> std::optional<int> {
                    if (call == platform::HostCall::other) return EIO;  // the close
                    return std::nullopt;
                });
            end_program(runtime);
        });
        EXPECT_EQ(exit_code, 0);
        const std::string expected = "Error 71 at pgm-ctr: " +
                                     std::to_string(deliverable->locations[Step::close_all_at_end]);
        EXPECT_EQ(screen.row_text(4), expected);
        EXPECT_EQ(screen.row_text(3), "");
        EXPECT_EQ(screen.cursor(),
                  (platform::CellPosition{static_cast<int>(expected.size()) + 1, 4}));
        EXPECT_TRUE(injected.console_restored);
        EXPECT_EQ(injected.handlers_removed, 1);
    }
}

TEST(FailureReport, NamesTheNumberAndTheLocation) {
    EXPECT_EQ(failure_report(RunError{76, 363}), "Error 76 at pgm-ctr: 363");
    EXPECT_EQ(failure_report(RunError{76, 363}).size(), 24u);
    EXPECT_EQ(failure_report(RunError{7, 0}), "Error 7");
}

}  // namespace
}  // namespace topic_export
