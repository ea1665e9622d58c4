// The whole main flow on a memory screen with scripted replies and a drive in memory, with
// calls that the test makes fail or change under the program. It holds on every host.
#include "export/main_flow.hpp"

#include <gtest/gtest.h>

#include <new>

#include "platform/break_request.hpp"
#include "testing/entries.hpp"
#include "testing/flow_of.hpp"
#include "testing/forwarding_files.hpp"
#include "testing/injected_machine.hpp"
#include "testing/memory_dos_files.hpp"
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
    explicit ChangedFiles(testing::MemoryDosFiles& drive) : ForwardingFiles(drive), drive_(drive) {}
    std::optional<platform::Handle> open(std::string_view name, platform::Access access,
                                         platform::Sharing sharing) override {
        return note(inner_.open(name, access, sharing), sharing);
    }
    std::optional<platform::Handle> create(std::string_view name,
                                           platform::Sharing sharing) override {
        return note(inner_.create(name, sharing), sharing);
    }
    std::optional<std::uint32_t> read(platform::Handle h, std::span<std::uint8_t> area) override {
        if (fail_entry_reads && area.size() == FileEntry::length) {
            failing_ = true;
            return std::nullopt;
        }
        const auto got = inner_.read(h, area);
        if (grow_after_first_entry && area.size() == FileEntry::length) {
            drive_.add_file(*grow_after_first_entry,
                            drive_.file(*grow_after_first_entry).value_or("") +
                                tools::file_entry("LATE.ZIP", "appended during the export"));
            grow_after_first_entry.reset();
        }
        return got;
    }
    bool close(platform::Handle h) override {
        const bool closed = inner_.close(h);
        if (end_at_listing_close > 0 && h == listing_ && --end_at_listing_close == 0) {
            platform::request_end(15);
        }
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
    bool fail_entry_reads = false;  // every read of a topic's entry fails
    int end_at_listing_close = 0;   // a request to end (signal 15) comes as the nth listing closes
    std::optional<std::string> grow_after_first_entry;

  private:
    // Passes the handle through and remembers it by role: deny_all sharing marks the listing,
    // anything else a record file. A later record file replaces an earlier one, so by the time
    // export_topic closes its files the remembered handle is the data file's. A failed open
    // changes nothing.
    std::optional<platform::Handle> note(std::optional<platform::Handle> handle,
                                         platform::Sharing sharing) {
        if (handle && sharing == platform::Sharing::deny_all) listing_ = *handle;
        if (handle && sharing != platform::Sharing::deny_all) last_record_handle_ = *handle;
        return handle;
    }

    testing::MemoryDosFiles& drive_;
    platform::Handle listing_ = 0;
    platform::Handle last_record_handle_ = 0;
    bool failing_ = false;
};

// The three-entry installation on drive C: in memory: C:\MORQ holds its record files, C:\START
// is where the program starts.
void add_three_entry_installation(testing::MemoryDosFiles& drive,
                                  std::string_view data_directory = "C:\\MORQ\\DATA") {
    // Only the paths record follows data_directory; the data file stays in C:\MORQ\DATA. A test
    // that passes another directory therefore gets a program that looks where no data file is.
    drive.add_file("C:\\MORQ\\syspaths.cfg", tools::paths_record(data_directory));
    drive.add_file("C:\\MORQ\\database.cfg", tools::topic_row("FILES", 'F'));
    drive.add_file("C:\\MORQ\\DATA\\FILES.DAT", testing::data_file_of(testing::three_entries()));
    drive.change_directory("C:\\START");
}

// One run of a deliverable on a drive in memory.
struct ProgramRun {
    explicit ProgramRun(std::string_view replies,
                        const Deliverable& run_deliverable = topic_export_deliverable,
                        RunRequest run_request = {})
        : deliverable(run_deliverable),
          request(std::move(run_request)),
          screen(80, 25, {1, 1}),
          machine(testing::accepted_machine(), &screen, typed(replies)),
          changed(drive) {
        machine.use_files(changed);
    }

    int go() { return Program(deliverable, machine, request).run(flow); }
    std::string listing() const { return drive.file("C:\\START\\FILES.BBS").value_or(""); }

    const Deliverable& deliverable;
    RunRequest request;
    ExportFlow flow;
    // The order of these members is the order of construction: the machine takes the screen's
    // address and changed wraps the drive, so each must come after what it uses.
    testing::MemoryScreen screen;
    InjectedMachine machine;
    testing::MemoryDosFiles drive;
    ChangedFiles changed;
};

TEST(MainFlow, ExportsTheThreeEntryTopic) {
    // The lower-case f checks that the reply is upper-cased before the topic is looked up.
    ProgramRun run("C:\\MORQ\rf\r");
    add_three_entry_installation(run.drive);
    EXPECT_EQ(run.go(), 0);
    // FILES keeps three padding blanks of its field, and the text after it brings the fourth.
    EXPECT_EQ(run.screen.row_text(4), "FILES    opened for input");
    EXPECT_EQ(run.screen.row_text(8), "File          TELIX.ZIP      exported");
    EXPECT_EQ(run.screen.row_text(9), "File Closed");
    EXPECT_EQ(run.listing(), testing::three_entry_listing());
}

// A request to end between two topics: the topics before are closed, the next is never opened,
// and the ending's words tell the topics exported, not the topic closed.
TEST(MainFlow, AnEndBetweenTwoTopicsTellsTheTopicsExported) {
    for (const int ended_after : {1, 2}) {
        ProgramRun run("C:\\MORQ\rF\r");
        add_three_entry_installation(run.drive);
        run.drive.add_file("C:\\MORQ\\database.cfg", tools::topic_row("FILES", 'F') +
                                                         tools::topic_row("MORE", 'F') +
                                                         tools::topic_row("LAST", 'F'));
        for (const char* topic : {"C:\\MORQ\\DATA\\MORE.DAT", "C:\\MORQ\\DATA\\LAST.DAT"}) {
            run.drive.add_file(topic, testing::data_file_of(testing::three_entries()));
        }
        run.changed.end_at_listing_close = ended_after;
        EXPECT_EQ(run.go(), 0);
        EXPECT_EQ(run.flow.progress_words(""),
                  ended_after == 1 ? "after 1 topics exported" : "after 2 topics exported");
        EXPECT_EQ(run.listing(), testing::three_entry_listing());
        EXPECT_EQ(run.drive.file("C:\\START\\MORE.BBS").has_value(), ended_after == 2);
        EXPECT_FALSE(run.drive.file("C:\\START\\LAST.BBS"));
    }
}

// An installation of three topics: FILES and MORE under F with three entries each, GONE under G
// whose records file is missing; FILES has last night's listing.
void add_three_topic_installation(testing::MemoryDosFiles& drive) {
    add_three_entry_installation(drive);
    drive.add_file("C:\\MORQ\\database.cfg", tools::topic_row("FILES", 'F') +
                                                 tools::topic_row("GONE", 'G') +
                                                 tools::topic_row("MORE", 'F'));
    drive.add_file("C:\\MORQ\\DATA\\MORE.DAT", testing::data_file_of(testing::three_entries()));
    drive.add_file("C:\\START\\FILES.BBS", "last night's listing\r\n");
}

// The topics listed after the first question: every row in the file's order, its entry count
// or that its records file is missing, its listing; the second question is not asked and no
// file is written or created.
TEST(MainFlow, ListsEveryTopicAndWritesNothing) {
    ProgramRun run("C:\\MORQ\r", topic_export_deliverable, {RunRequest::Work::list_topics, {}});
    add_three_topic_installation(run.drive);
    const auto before = run.drive.all_files();
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(1), "Path to MORQ Directory? C:\\MORQ");
    EXPECT_EQ(run.screen.row_text(2), "");
    EXPECT_EQ(run.screen.row_text(3), "F  FILES     3 entries               C:\\START\\FILES.BBS");
    EXPECT_EQ(run.screen.row_text(4), "G  GONE      no records file         C:\\START\\GONE.BBS");
    EXPECT_EQ(run.screen.row_text(5), "F  MORE      3 entries               C:\\START\\MORE.BBS");
    EXPECT_EQ(run.screen.row_text(6), "");
    EXPECT_EQ(run.drive.all_files(), before);
}

// Without syspaths.cfg and database.cfg the list is empty, as a run finds no topic, and neither
// file is created.
TEST(MainFlow, ListingAnInstallationWithoutItsFilesCreatesNone) {
    ProgramRun run("C:\\MORQ\r", topic_export_deliverable, {RunRequest::Work::list_topics, {}});
    run.drive.add_directory("C:\\MORQ");
    run.drive.change_directory("C:\\START");
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(3), "");
    EXPECT_TRUE(run.drive.all_files().empty());
}

// A dry run reads the matching topics as a run does and names each listing it would write,
// whether it exists today; the drive is as it was.
TEST(MainFlow, ADryRunNamesTheListingsAndWritesNothing) {
    ProgramRun run("C:\\MORQ\rF\r", topic_export_deliverable, {RunRequest::Work::dry_run, {}});
    add_three_topic_installation(run.drive);
    const auto before = run.drive.all_files();
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(4), "FILES    opened for input");
    EXPECT_EQ(run.screen.row_text(5), "Number of records is  3");
    EXPECT_EQ(run.screen.row_text(6),
              "Would write C:\\START\\FILES.BBS: 3 lines, in place of the listing there now");
    EXPECT_EQ(run.screen.row_text(7), "MORE     opened for input");
    EXPECT_EQ(run.screen.row_text(9), "Would write C:\\START\\MORE.BBS: 3 lines, a new listing");
    EXPECT_EQ(run.screen.row_text(10), "");
    EXPECT_EQ(run.drive.all_files(), before);
    EXPECT_EQ(run.drive.open_count(), 0u);  // every file it looked at is closed
}

// A dry run fails where a run would: a data directory that does not exist at the data file's
// open (76 at 667), a records file of a partial record ... read as a run reads it.
TEST(MainFlow, ADryRunFailsAsARunWould) {
    ProgramRun run("C:\\MORQ\rF\r", topic_export_deliverable, {RunRequest::Work::dry_run, {}});
    add_three_entry_installation(run.drive, "C:\\NODATA");
    const auto before = run.drive.all_files();
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(5), "Error 76 at pgm-ctr: 667");
    EXPECT_EQ(run.drive.all_files(), before);
    // An entry that cannot be read: at the read's own step, as a run reports it.
    ProgramRun reading("C:\\MORQ\rF\r", topic_export_deliverable, {RunRequest::Work::dry_run, {}});
    add_three_entry_installation(reading.drive);
    reading.changed.fail_entry_reads = true;
    EXPECT_EQ(reading.go(), 0);
    EXPECT_EQ(reading.screen.row_text(7), "Error 51 at pgm-ctr: 858") << reading.screen.row_text(6);
    // A records file whose close fails: at the close's own step, as a run reports it.
    ProgramRun closing("C:\\MORQ\rF\r", topic_export_deliverable, {RunRequest::Work::dry_run, {}});
    add_three_entry_installation(closing.drive);
    closing.changed.fail_data_close = true;
    EXPECT_EQ(closing.go(), 0);
    EXPECT_EQ(closing.screen.row_text(7), "Error 51 at pgm-ctr: 975") << closing.screen.row_text(6);
}

// Listing the topics ends as a run does: the installation's files are closed at the normal
// end, and a close that fails there is reported at that step.
TEST(MainFlow, ListingTheTopicsClosesTheInstallationsFilesAtTheEnd) {
    ProgramRun run("C:\\MORQ\r", topic_export_deliverable, {RunRequest::Work::list_topics, {}});
    add_three_entry_installation(run.drive);
    run.changed.fail_every_close = true;
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(3),
              "F  FILES     records file unreadable (Error 51) C:\\START\\FILES.BBS");
    EXPECT_EQ(run.screen.row_text(5), "Error 51 at pgm-ctr: 584");
}

// The answers given beforehand are the replies typed: the same screen, the same listing, the
// same failure at the same step; a question answered so waits for no key.
TEST(MainFlow, AnswersGivenBeforehandAreTheRepliesTyped) {
    struct Case {
        std::optional<std::string> installation;
        std::optional<std::string> topic;
        std::string typed;
    };
    for (const Case& test :
         {Case{"C:\\MORQ", "f", ""}, Case{"C:\\MORQ", std::nullopt, "f\r"},
          Case{std::nullopt, "f", "C:\\MORQ\r"}, Case{" C:\\MORQ,ignored", "files", ""}}) {
        SCOPED_TRACE(test.typed);
        ProgramRun run(test.typed, topic_export_deliverable,
                       {RunRequest::Work::export_listings, {test.installation, test.topic}});
        add_three_entry_installation(run.drive);
        EXPECT_EQ(run.go(), 0);
        EXPECT_TRUE(run.screen.row_text(1).starts_with("Path to MORQ Directory?  C:\\MORQ") ||
                    run.screen.row_text(1) == "Path to MORQ Directory? C:\\MORQ")
            << run.screen.row_text(1);
        EXPECT_TRUE(run.screen.row_text(3).starts_with(
            "Select Database Topic letter (i.e. F for Files)? f"))
            << run.screen.row_text(3);
        EXPECT_EQ(run.screen.row_text(9), "File Closed");
        EXPECT_EQ(run.listing(), testing::three_entry_listing());
    }
    ProgramRun wrong("", topic_export_deliverable,
                     {RunRequest::Work::export_listings, {"C:\\NOPE", "F"}});
    add_three_entry_installation(wrong.drive);
    EXPECT_EQ(wrong.go(), 0);
    EXPECT_EQ(wrong.screen.row_text(5), "Error 76 at pgm-ctr: 363");
}

TEST(MainFlow, TheEntryCountIsTakenOnce) {
    ProgramRun run("C:\\MORQ\rF\r");
    add_three_entry_installation(run.drive);
    // The data file holds four entries from the first read on, but the count of 3 was taken from
    // its length before that. Counting again would put LATE.ZIP on row 9, where "File Closed" must
    // stand.
    run.changed.grow_after_first_entry = "C:\\MORQ\\DATA\\FILES.DAT";
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(5), "Number of records is  3");
    EXPECT_EQ(run.screen.row_text(9), "File Closed");
    EXPECT_EQ(run.listing(), testing::three_entry_listing());
}

// Fails one of the two closes at a time, in both deliverables, to show that each has its own
// location.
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
        ProgramRun run("C:\\MORQ\rF\r", test.deliverable);
        add_three_entry_installation(run.drive);
        (test.listing ? run.changed.fail_listing_close : run.changed.fail_data_close) = true;
        EXPECT_EQ(run.go(), 0);
        EXPECT_EQ(run.screen.row_text(8), "File          TELIX.ZIP      exported");
        // After the third entry the cursor waits at the start of row 9. The failure must come
        // before "File Closed" is printed, so that row stays empty and the report takes row 10.
        EXPECT_EQ(run.screen.row_text(9), "");
        EXPECT_EQ(run.screen.row_text(10), test.report);
        // Both files were closed all the same: the listing is whole.
        EXPECT_EQ(run.listing(), testing::three_entry_listing());
    }
}

// A topic table of more rows than a count holds is failure 6, reported at its own step.
TEST(MainFlow, ATopicTableOfMoreRowsThanACountHoldsIsFailure6) {
    ProgramRun run("C:\\MORQ\rF\r");
    add_three_entry_installation(run.drive);
    run.drive.add_file("C:\\MORQ\\database.cfg",
                       std::string(std::size_t{32768} * TopicRow::length, ' '));
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(5), "Error 6 at pgm-ctr: 479");
}

TEST(MainFlow, FailingClosesAfterAFailureStillEndWithTheReport) {
    ProgramRun run("C:\\MORQ\rF\r");
    add_three_entry_installation(run.drive, "C:\\NOWHERE");
    // The first failure is the missing data directory; the closes that follow it fail as well. The
    // report must still be the one for opening the data file, and the console and the handlers
    // must still be given back.
    run.changed.fail_every_close = true;
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.screen.row_text(5), testing::report_at(76, Step::open_data_file));
    EXPECT_TRUE(run.machine.console_restored);
    EXPECT_EQ(run.machine.handlers_removed, 1);
}

TEST(MainFlow, OutOfMemoryIsFailure7) {
    testing::MemoryScreen screen(80, 25, {1, 1});
    InjectedMachine machine(testing::accepted_machine(), &screen);
    const int exit_code =
        testing::run_flow(Program(topic_export_deliverable, machine), [](FlowServices& services) {
            at(services, Step::take_start_directory);
            throw std::bad_alloc();
        });
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(screen.row_text(2), testing::report_at(7, Step::take_start_directory));
}

TEST(MainFlow, ABreakBeforeTheConsoleIsUpIsCleared) {
    testing::MemoryScreen screen(80, 25, {1, 1});
    InjectedMachine machine(testing::accepted_machine(), &screen);
    machine.on_open_console = [] { platform::request_break(); };
    bool ran = false;
    testing::run_flow(Program(topic_export_deliverable, machine),
                      [&](FlowServices&) { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(MainFlow, TheBreakEndLeavesTheCursorWhereItWas) {
    testing::MemoryScreen screen(80, 25, {1, 1});
    InjectedMachine machine(testing::accepted_machine(), &screen);
    testing::run_flow(Program(topic_export_deliverable, machine), [](FlowServices& services) {
        services.console.print_text(TextValue("FILES    opened"));
        platform::request_break();
        services.console.print_text(TextValue("never shown"));
    });
    EXPECT_EQ(screen.row_text(1), "FILES    opened");
    EXPECT_EQ(screen.cursor(), (platform::CellPosition{16, 1}));
    EXPECT_TRUE(machine.console_restored);
}

}  // namespace
}  // namespace topic_export
