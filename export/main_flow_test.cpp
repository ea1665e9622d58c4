// The whole main flow on a memory screen with scripted replies and real files, with host
// calls that the test makes fail or change under the program.
#include "export/main_flow.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <new>

#include "platform/break_request.hpp"
#include "testing/dos_name_cases.hpp"
#include "testing/forwarding_files.hpp"
#include "testing/injected_machine.hpp"
#include "testing/installation.hpp"
#include "testing/reports.hpp"
#include "tools/installation_writer.hpp"

namespace topic_export {
namespace {

using testing::InjectedMachine;
using testing::typed;

// The host's file services, with what a test makes of them: a listing handle whose close
// fails, a data file that grows after its first read, closes that fail once something failed.
class ChangedFiles final : public testing::ForwardingFiles {
  public:
    using ForwardingFiles::ForwardingFiles;
    std::optional<platform::Handle> open(std::string_view name, platform::Access access,
                                         platform::Sharing sharing) override {
        return note(inner_.open(name, access, sharing), sharing);
    }
    std::optional<platform::Handle> create(std::string_view name,
                                           platform::Sharing sharing) override {
        return note(inner_.create(name, sharing), sharing);
    }
    std::optional<std::uint32_t> read(platform::Handle h, std::span<std::uint8_t> area) override {
        const auto got = inner_.read(h, area);
        if (grow_after_first_entry && area.size() == FileEntry::length) {
            std::ofstream(*grow_after_first_entry, std::ios::app | std::ios::binary)
                << tools::file_entry("LATE.ZIP", "appended during the export");
            grow_after_first_entry.reset();
        }
        return got;
    }
    bool close(platform::Handle h) override {
        const bool closed = inner_.close(h);
        failing_ = fail_every_close || (fail_listing_close && h == listing_) ||
                   (fail_data_close && h != listing_ && h == last_record_handle_);
        return closed && !failing_;
    }
    platform::DosError last_error() const override {
        return failing_ ? platform::DosError{6, std::nullopt} : inner_.last_error();
    }

    bool fail_listing_close = false;
    bool fail_data_close = false;
    bool fail_every_close = false;
    std::optional<std::filesystem::path> grow_after_first_entry;

  private:
    std::optional<platform::Handle> note(std::optional<platform::Handle> handle,
                                         platform::Sharing sharing) {
        if (handle && sharing == platform::Sharing::deny_all) listing_ = *handle;
        if (handle && sharing != platform::Sharing::deny_all) last_record_handle_ = *handle;
        return handle;
    }

    platform::Handle listing_ = 0;
    platform::Handle last_record_handle_ = 0;
    bool failing_ = false;
};

platform::DriveMap drives_of(const testing::TestInstallation& installation) {
    platform::DriveMap drives;
    drives.roots[2] = installation.root().string();
    return drives;
}

// One run of a deliverable on the installation, started in its START directory.
struct ProgramRun {
    ProgramRun(const testing::TestInstallation& installation, std::string_view replies,
               const Deliverable& run_deliverable = topic_export_deliverable)
        : deliverable(run_deliverable),
          screen(80, 25, {1, 1}),
          machine(testing::accepted_machine(), &screen, typed(replies)),
          host(drives_of(installation)),
          changed(host),
          before(std::filesystem::current_path()) {
        machine.use_files(changed);
        std::filesystem::current_path(installation.start());
    }
    ~ProgramRun() { std::filesystem::current_path(before); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    int go() { return Program(deliverable, machine).run(run_program); }

    const Deliverable& deliverable;
    platform::MemoryScreen screen;
    InjectedMachine machine;
    platform::HostDosFiles host;
    ChangedFiles changed;
    std::filesystem::path before;
};

TEST(MainFlow, OneDosNameHasOneOutcome) {
    testing::expect_one_outcome_per_dos_name(
        [](platform::MemoryScreen& screen, std::string_view replies) {
            return std::make_unique<InjectedMachine>(testing::accepted_machine(), &screen,
                                                     testing::typed(replies));
        });
}

TEST(MainFlow, TheEntryCountIsTakenOnce) {
    testing::TestInstallation installation;
    installation.write_three_entry_topic();
    ProgramRun run(installation, "C:\\MORQ\rF\r");
    run.changed.grow_after_first_entry = installation.data() / "FILES.DAT";
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(5), "Number of records is  3");
    EXPECT_EQ(run.screen.row_text(9), "File Closed");
    EXPECT_EQ(installation.listing("FILES"), testing::three_entry_listing());
}

TEST(MainFlow, ClosingTheTopicsFilesFailsAtItsOwnStepBeforeFileClosed) {
    struct Case {
        bool listing;
        const Deliverable& deliverable;
        std::string report;
    };
    std::vector<Case> cases;
    for (const Deliverable* deliverable :
         {&topic_export_deliverable, &topic_export_386_deliverable}) {
        cases.push_back(
            {true, *deliverable, testing::report_at(51, Step::close_listing_file, *deliverable)});
        cases.push_back(
            {false, *deliverable, testing::report_at(51, Step::close_data_file, *deliverable)});
    }
    for (const auto& test : cases) {
        testing::TestInstallation installation;
        installation.write_three_entry_topic();
        ProgramRun run(installation, "C:\\MORQ\rF\r", test.deliverable);
        (test.listing ? run.changed.fail_listing_close : run.changed.fail_data_close) = true;
        EXPECT_EQ(run.go(), 0);
        EXPECT_EQ(run.screen.row_text(8), "File          TELIX.ZIP      exported");
        EXPECT_EQ(run.screen.row_text(9), "");
        EXPECT_EQ(run.screen.row_text(10), test.report);
        // Both files were closed all the same: the listing is whole.
        EXPECT_EQ(installation.listing("FILES"), testing::three_entry_listing());
    }
}

TEST(MainFlow, FailingClosesAfterAFailureStillEndWithTheReport) {
    testing::TestInstallation installation;
    installation.write_paths("C:\\NOWHERE");
    installation.write_topics({{"FILES", 'F'}});
    ProgramRun run(installation, "C:\\MORQ\rF\r");
    run.changed.fail_every_close = true;
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(5), testing::report_at(76, Step::open_data_file));
    EXPECT_TRUE(run.machine.console_restored);
    EXPECT_EQ(run.machine.handlers_removed, 1);
}

TEST(MainFlow, OutOfMemoryIsFailure7) {
    platform::MemoryScreen screen(80, 25, {1, 1});
    InjectedMachine machine(testing::accepted_machine(), &screen);
    const int exit_code = Program(topic_export_deliverable, machine).run([](Runtime& runtime) {
        runtime.at(Step::take_start_directory);
        throw std::bad_alloc();
    });
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(screen.row_text(2), testing::report_at(7, Step::take_start_directory));
}

TEST(MainFlow, ABreakBeforeTheConsoleIsUpIsCleared) {
    platform::MemoryScreen screen(80, 25, {1, 1});
    InjectedMachine machine(testing::accepted_machine(), &screen);
    machine.on_open_console = [] { platform::request_break(); };
    bool ran = false;
    Program(topic_export_deliverable, machine).run([&](Runtime&) { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainFlow, TheBreakEndLeavesTheCursorWhereItWas) {
    platform::MemoryScreen screen(80, 25, {1, 1});
    InjectedMachine machine(testing::accepted_machine(), &screen);
    Program(topic_export_deliverable, machine).run([](Runtime& runtime) {
        runtime.console.print_text(TextValue("FILES    opened"));
        platform::request_break();
        runtime.console.print_text(TextValue("never shown"));
    });
    EXPECT_EQ(screen.row_text(1), "FILES    opened");
    EXPECT_EQ(screen.cursor(), (platform::CellPosition{16, 1}));
    EXPECT_TRUE(machine.console_restored);
}

}  // namespace
}  // namespace topic_export
