// The faults a disk, a terminal or an operator can throw at the built program.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include "testing/built_deliverables.hpp"
#include "testing/posix/faulty_file_system.hpp"
#include "testing/posix/session.hpp"
#include "testing/reports.hpp"
#include "tools/installation_writer.hpp"

namespace topic_export::testing {
namespace {

namespace fs = std::filesystem;

// The four writes of a listing line.
constexpr std::array<Step, 4> line_writes{Step::write_entry_name, Step::write_entry_separator,
                                          Step::write_entry_description, Step::end_entry_line};

// Which write of its line holds a byte of a listing line: the name (12 bytes), the four
// blanks, the description (64 bytes) or the line end.
std::size_t write_holding(std::size_t offset_in_line) {
    // The bounds are running sums: 12, then 12 + 4 = 16, then 16 + 64 = 80, which leaves offsets
    // 80 and 81 for the line end. The result is an index into line_writes, so the two must keep
    // the same order.
    if (offset_in_line < 12) return 0;
    if (offset_in_line < 16) return 1;
    if (offset_in_line < 80) return 2;
    return 3;
}

// The parameters are an index into built_deliverables and the number, from 0, of the listing line
// in which the disk fills up.
class DiskFull : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(DiskFull, AtEveryByteOfAThreeEntryListing) {
    const auto& deliverable = built_deliverables[std::get<0>(GetParam())];
    const std::size_t line = std::get<1>(GetParam());
    const std::string full_listing = three_entry_listing();
    for (std::size_t limit = line * 82; limit < (line + 1) * 82; ++limit) {
        SCOPED_TRACE(std::string(deliverable.name()) + ", disk full at byte " +
                     std::to_string(limit));
        TestInstallation installation;
        installation.write_three_entry_topic();
        tools::write_file(installation.start() / "FILES.BBS", "last night\r\n");
        TerminalEmulator::Options options = options_for(deliverable.binary, installation);
        options.file_size_limit = limit;
        TerminalEmulator terminal(options);
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
        const std::uint16_t location = deliverable.location(line_writes[write_holding(limit % 82)]);
        // Rows 4 and 5 hold the opened line and the count, then comes one progress line for each
        // finished entry and a blank row. With one entry finished the report is on row 8.
        const int report_row = 7 + static_cast<int>(line);
        EXPECT_EQ(terminal.row_text(report_row - 1), "");
        EXPECT_EQ(terminal.row_text(report_row),
                  "Error 61 at pgm-ctr: " + std::to_string(location));
        // The failed night leaves last night's listing whole, and no other file.
        EXPECT_EQ(installation.listing("FILES"), "last night\r\n");
        EXPECT_TRUE(installation.leftovers().empty());
    }
}

// Two deliverables and three lines make six tests of 82 runs each, 492 in all, and a failure names
// its deliverable and line by the test's parameters.
INSTANTIATE_TEST_SUITE_P(BothDeliverablesEachLine, DiskFull,
                         ::testing::Combine(::testing::Values(0u, 1u),
                                            ::testing::Values(0u, 1u, 2u)));

TEST(Interruptions, AtRandomMomentsOfALongExport) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"LONG", 'F'}});
    installation.write_data("LONG",
                            std::vector<TestEntry>(20'000, TestEntry{"LONGNAME.ZIP", "entry"}));
    // The two arrays are read with the same index and must stay in step; the 0 in signals marks
    // the way that types a key instead of sending a signal.
    const std::array<const char*, 4> ways{"the quit key", "SIGINT", "SIGTERM", "SIGHUP"};
    const std::array<int, 4> signals{0, SIGINT, SIGTERM, SIGHUP};
    // The seeds are fixed and the generator's sequence is set by the C++ standard, so each run of
    // the test repeats the same ways and delays. Exchanging the two draws below would change them
    // all.
    for (const std::uint32_t seed : {11u, 23u, 37u, 41u, 53u, 67u, 71u, 89u}) {
        std::mt19937 random(seed);
        const std::size_t way = random() % ways.size();
        const auto delay = std::chrono::milliseconds(random() % 250);
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + ways[way] + " after " +
                     std::to_string(delay.count()) + " ms");
        // The rounds share one installation. Without this a listing from an earlier round could be
        // taken for this round's at the check below.
        fs::remove(installation.start() / "LONG.BBS");
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
        terminal.pump_for(delay);
        if (signals[way] == 0) {
            terminal.type(quit_key);
        } else {
            terminal.send_signal(signals[way]);
        }
        ASSERT_EQ(terminal.wait_for_exit(60s), 0);
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
        EXPECT_TRUE(terminal.cursor_visible());
        EXPECT_EQ(terminal.screen_text().find("Error"), std::string::npos);
        // An interrupted run may leave no listing at all, which is accepted; one that is there
        // must end at a line's end, a multiple of 82 bytes.
        if (fs::exists(installation.start() / "LONG.BBS")) {
            EXPECT_EQ(installation.listing("LONG").size() % 82, 0u);
        }
    }
}

// A signal before, during or after the last step of a short export: with a terminal every
// ending is 0, also when the signal comes as the program gives its handlers back.
TEST(Interruptions, AtEveryMomentAroundTheEndOfAnExport) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    // Twenty-one runs, 3 ms apart, spread the signal from right after the last Enter to 60 ms
    // later.
    for (int delay = 0; delay <= 60; delay += 3) {
        SCOPED_TRACE("SIGINT " + std::to_string(delay) + " ms after the last reply");
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_TRUE(terminal.wait_for_screen_text(first_question));
        terminal.type("C:\\MORQ\r");
        // Each reply waits for its question, so the delay counts from a program that is already
        // reading, not from its start.
        ASSERT_TRUE(terminal.wait_for_screen_text(second_question));
        terminal.type("F\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        terminal.send_signal(SIGINT);
        ASSERT_EQ(terminal.wait_for_exit(), 0);
        EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
        EXPECT_TRUE(terminal.cursor_visible());
    }
}

TEST(ReadFault, OnTheDataFileGoesThroughTheHardwareTableTo72) {
    TestInstallation installation;
    const fs::path mount_point = installation.root() / "faulty";
    fs::create_directories(mount_point);
    const auto faulty = FaultyFileSystem::mount(mount_point);
    if (!faulty) GTEST_SKIP() << "this machine allows no FUSE mount";
    // The data directory is put on drive D, which the environment setting below maps to the faulty
    // mount; the listing still goes to the ordinary start directory.
    installation.write_paths("D:\\");
    installation.write_topics({{"FAULT", 'F'}});
    for (const auto& deliverable : built_deliverables) {
        SCOPED_TRACE(deliverable.name());
        TerminalEmulator::Options options = options_for(deliverable.binary, installation);
        options.environment.push_back("TOPIC_EXPORT_DRIVE_D=" + mount_point.string());
        TerminalEmulator terminal(options);
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
        EXPECT_EQ(terminal.row_text(4), "FAULT    opened for input");
        // The count is still shown, so the fault strikes only when the first entry is read. No
        // progress line comes between the count and the blank row above the report.
        EXPECT_EQ(terminal.row_text(5), "Number of records is  3");
        EXPECT_EQ(terminal.row_text(7), report_at(72, Step::read_entry, deliverable.deliverable));
        // Nothing was asked: the report is the last thing on the screen.
        EXPECT_EQ(
            terminal.screen_text().find_first_not_of('\n', terminal.screen_text().find("pgm-ctr")),
            terminal.screen_text().find("pgm-ctr"));
        EXPECT_EQ(installation.listing("FAULT"), "");
    }
}

// A quota reached is a full disk, as DOS knows it: the write is cut short, 61 where it happens.
TEST(QuotaReached, WhileTheListingIsWrittenIsAFullDisk) {
    TestInstallation installation;
    const fs::path mount_point = installation.root() / "quota";
    fs::create_directories(mount_point);
    const auto faulty = FaultyFileSystem::mount(mount_point);
    if (!faulty) GTEST_SKIP() << "this machine allows no FUSE mount";
    installation.write_paths();
    installation.write_topics({{"QUOTA", 'F'}});
    // The data stays on the ordinary disk and only the start directory, set below, is on the
    // faulty mount, so reading succeeds and writing the listing fails.
    installation.write_data("QUOTA", three_entries());
    for (const auto& deliverable : built_deliverables) {
        SCOPED_TRACE(deliverable.name());
        TerminalEmulator::Options options = options_for(deliverable.binary, installation);
        options.working_directory = mount_point.string();
        TerminalEmulator terminal(options);
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
        EXPECT_EQ(terminal.row_text(5), "Number of records is  3");
        // Already the first write of the first line fails, so the report follows the count with
        // only a blank row between.
        EXPECT_EQ(terminal.row_text(7),
                  report_at(61, Step::write_entry_name, deliverable.deliverable));
    }
}

}  // namespace
}  // namespace topic_export::testing
