// The whole utility on installations the tests write, in a real terminal emulator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/cp437.hpp"
#include "testing/built_deliverables.hpp"
#include "testing/posix/session.hpp"
#include "testing/reports.hpp"
#include "tools/installation_writer.hpp"

namespace topic_export::testing {
namespace {

namespace fs = std::filesystem;

// The lower-case reply f selects the topic that F selects elsewhere, and the screen keeps it as
// typed. One run is held to the screen's rows, the cursor, the terminal's settings and the
// listing's bytes.
TEST(Export, AThreeEntryTopicCellForCell) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "f"), 0);

    // Entry i is expected on screen row i + 1, so "File Closed" at index 8 is row 9. The last,
    // empty string checks that the row after it stays blank.
    const std::vector<std::string> rows{
        "Path to MORQ Directory? C:\\MORQ",
        "",
        "Select Database Topic letter (i.e. F for Files)? f",
        "FILES    opened for input",
        "Number of records is  3",
        "File          README.TXT     exported",
        "File          PKZ204G.EXE    exported",
        "File          TELIX.ZIP      exported",
        "File Closed",
        "",
    };
    for (std::size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(terminal.row_text(static_cast<int>(row) + 1), rows[row]) << "row " << row + 1;
    }
    // "File" and ten blanks take columns 1 to 14, so the name starts at 15. README.TXT fills 15 to
    // 24, blanks run to 29, and "exported" starts at 30 for shorter and longer names alike.
    EXPECT_EQ(terminal.cell(15, 6).glyph, "R");
    EXPECT_EQ(terminal.cell(29, 6).glyph, " ");
    EXPECT_EQ(terminal.cell(30, 6).glyph, "e");
    EXPECT_EQ(terminal.cell(24, 5).glyph, " ");  // the count's trailing blank was written
    EXPECT_EQ(terminal.cell(24, 5).background, 0);
    EXPECT_EQ(terminal.cell(1, 4).foreground, 7);
    // The line end after "File Closed" on row 9 leaves the cursor at the start of row 10.
    EXPECT_EQ(terminal.cursor_row(), 10);
    EXPECT_EQ(terminal.cursor_column(), 1);
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));

    const std::string listing = installation.listing("FILES");
    // Three lines of 82 bytes: 12 for the name, 4 blanks, 64 for the description and 2 for the
    // line end, so 3 * 82 = 246.
    EXPECT_EQ(listing.size(), 246u);
    EXPECT_EQ(listing, three_entry_listing());
}

// Every byte but NUL in the entries' names: each reaches the screen as its PC glyph, DEL (⌂) and
// the control bytes (☺, ♪, ◙) included, never as the raw byte.
TEST(Export, EveryByteOfANameShowsAsItsGlyph) {
    // Names of 12 bytes, the full width of the name column, cut the values 1 to 255 into 22
    // entries. The last one starts at 253 and holds 253, 254 and 255, then nine X to keep its
    // width.
    std::vector<TestEntry> entries;
    for (int first = 1; first < 256; first += 12) {
        std::string name;
        for (int byte = first; byte < first + 12; ++byte) {
            name.push_back(static_cast<char>(byte < 256 ? byte : 'X'));
        }
        entries.push_back({name, "glyphs"});
    }
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"GLYPHS", 'F'}});
    installation.write_data("GLYPHS", entries);
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    // The 22 entries take rows 6 to 27 and "File Closed" row 28. On a lower screen the first rows
    // would scroll away and the row arithmetic below would no longer hold.
    options.height = 30;
    TerminalEmulator terminal(options);
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
    for (int byte = 1; byte < 256; ++byte) {
        // Byte 1 is on row 6 at column 15, and twelve bytes share a row. Byte 14, say, gives 13 /
        // 12 = 1 and 13 % 12 = 1, hence row 7, column 16.
        const int row = 6 + (byte - 1) / 12;
        const int column = 15 + (byte - 1) % 12;
        EXPECT_EQ(terminal.cell(column, row).glyph,
                  platform::cp437_glyph(static_cast<std::uint8_t>(byte)))
            << "byte " << byte;
    }
    // Row 16, column 21. The loop takes its expectation from cp437_glyph; this literal is a check
    // that does not depend on that function.
    EXPECT_EQ(terminal.cell(15 + 126 % 12, 6 + 126 / 12).glyph, "\u2302");  // DEL
}

// One set of topics and one reply. Each name in rows belongs in exactly one of exported and
// not_exported, or its listing would go unchecked.
struct LookupCase {
    const char* what;
    // Topic name and topic letter; the order of the rows is also the order of the exports.
    std::vector<std::pair<std::string, char>> rows;
    std::string letter_reply;
    std::vector<std::string> exported;  // the listings made, in order of the screen
    std::vector<std::string> not_exported;
};

// The reply is taken as upper case but the row's letter is not: reply f looks for F, so a row with
// f is out of reach even of its own letter. An empty reply looks for a blank.
TEST(Export, TopicRowsMatchTheLetterExactly) {
    const std::vector<LookupCase> cases{
        {"two rows in row order",
         {{"FIRST", 'F'}, {"OTHER", 'M'}, {"SECOND", 'F'}},
         "F",
         {"FIRST", "SECOND"},
         {"OTHER"}},
        {"a lower-case row letter never matches", {{"LOWER", 'f'}}, "f", {}, {"LOWER"}},
        {"an empty reply matches a blank letter",
         {{"BLANK", ' '}, {"EFF", 'F'}},
         "",
         {"BLANK"},
         {"EFF"}},
        {"no matching row", {{"EFF", 'F'}}, "Q", {}, {"EFF"}},
    };
    for (const auto& test : cases) {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics(test.rows);
        // Data is written for the topics that must not match too, so that a wrong match would have
        // an entry to export.
        for (const auto& [name, letter] : test.rows)
            installation.write_data(name, {{"X.ZIP", name}});
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", test.letter_reply), 0) << test.what;
        std::string expected_screen;
        for (const auto& name : test.exported) {
            // The screen shows the topic name in a field of eight: FIRST gets three blanks, and
            // the one before "opened" makes four.
            std::string padded = name;
            padded.resize(8, ' ');
            expected_screen += padded + " opened for input\n";
            expected_screen += "Number of records is  1\n";
            expected_screen += "File          X.ZIP          exported\nFile Closed\n";
            EXPECT_EQ(installation.listing(name).size(), 82u) << test.what;
        }
        const std::string screen = terminal.screen_text();
        // Skips both questions: "(i.e." occurs in the second one, and the text kept starts after
        // the end of that row, so the typed reply is left out too.
        const std::string after_dialogue =
            screen.substr(screen.find("\n", screen.find("(i.e.")) + 1);
        // With no topic exported the expected text is empty and this comparison holds by itself;
        // the search below, then starting at 0, is what shows that no export ran.
        EXPECT_EQ(after_dialogue.substr(0, expected_screen.size()), expected_screen) << test.what;
        EXPECT_EQ(after_dialogue.find_first_not_of('\n', expected_screen.size()), std::string::npos)
            << test.what << ": more was shown:\n"
            << screen;
        for (const auto& name : test.not_exported)
            EXPECT_FALSE(installation.has_listing(name)) << test.what;
    }
}

// One run takes three topics in row order, so a topic with no data or a broken tail must not keep
// the next from its export. GONE takes rows 4 to 6, PART rows 7 to 10, and FILES starts at row 11.
TEST(Export, DataFilesThatAreMissingShortOrPadded) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"GONE", 'F'}, {"PART", 'F'}, {"FILES   ", 'F'}});
    // One whole entry, then 300 bytes that are too few for a second. Only whole entries count, so
    // the screen says 1 and the listing gets one line.
    std::string part = tools::file_entry("ONE.ZIP", "whole") + std::string(300, 'p');
    tools::write_file(installation.data() / "PART.DAT", part);
    // Written under the bare name, though the topic row pads FILES with blanks: the padding must
    // not become part of the file's name.
    installation.write_data("FILES", {{"A.ZIP", "a"}});
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);

    EXPECT_EQ(terminal.row_text(4), "GONE     opened for input");
    EXPECT_EQ(terminal.row_text(5), "Number of records is  0");
    EXPECT_EQ(terminal.row_text(6), "File Closed");
    EXPECT_TRUE(fs::exists(installation.data() / "GONE.DAT"));  // created empty
    EXPECT_EQ(installation.listing("GONE"), "");

    EXPECT_EQ(terminal.row_text(8), "Number of records is  1");
    EXPECT_EQ(installation.listing("PART").size(), 82u);

    EXPECT_EQ(terminal.row_text(11), "FILES    opened for input");
    EXPECT_EQ(installation.listing("FILES").size(), 82u);
}

TEST(Export, TheStartDirectoryAtADrivesRootGetsItsListings) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"ROOT", 'R'}});
    installation.write_data("ROOT", {{"A.ZIP", "a"}});
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.working_directory = installation.root().string();  // C:\, and C:\\ROOT.BBS
    TerminalEmulator terminal(options);
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "R"), 0);
    EXPECT_EQ(terminal.row_text(7), "File Closed");
    // "File Closed" alone does not tell where the listing went, so the file itself is looked up in
    // the root directory.
    EXPECT_TRUE(fs::exists(installation.root() / "ROOT.BBS"));
}

// Three failures, each in a block with a fresh installation: before a listing is made, amid its
// lines, and at its creation. The location in a report depends on the deliverable, so report_at is
// told which one ran.
TEST(Export, FailuresReportTheirLocationsInBothDeliverables) {
    for (const auto& deliverable : built_deliverables) {
        SCOPED_TRACE(deliverable.binary);
        {
            TestInstallation installation;
            installation.write_paths();
            installation.write_topics({{"HUGE", 'F'}});
            tools::write_file(installation.data() / "HUGE.DAT", "");
            // The file is grown to this size without an entry being written. Error 6 comes before
            // a record count is shown and before a listing exists.
            fs::resize_file(installation.data() / "HUGE.DAT", 19'070'976);
            TerminalEmulator terminal(options_for(deliverable.binary, installation));
            ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
            EXPECT_EQ(terminal.row_text(5), "");
            EXPECT_EQ(terminal.row_text(6),
                      report_at(6, Step::data_file_range, deliverable.deliverable));
            EXPECT_FALSE(installation.has_listing("HUGE"));
        }
        {
            TestInstallation installation;
            installation.write_three_entry_topic();
            tools::write_file(installation.start() / "FILES.BBS", "last night\r\n");
            TerminalEmulator::Options options = options_for(deliverable.binary, installation);
            // The first line fits whole in 82 bytes. Of the 30 left, the second name takes 12 and
            // the blanks 4, which leaves 30 - 16 = 14.
            options.file_size_limit = 82 + 30;  // the second description is cut after 14 bytes
            TerminalEmulator terminal(options);
            ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
            // An entry is reported once its line is written, so only the first one is; a blank row
            // and the report follow.
            EXPECT_EQ(terminal.row_text(6), "File          README.TXT     exported");
            EXPECT_EQ(terminal.row_text(7), "");
            EXPECT_EQ(terminal.row_text(8),
                      report_at(61, Step::write_entry_description, deliverable.deliverable));
            // The new bytes are dropped: last night's listing stays whole, and nothing else.
            EXPECT_EQ(installation.listing("FILES"), "last night\r\n");
            EXPECT_TRUE(installation.leftovers().empty());
        }
        {
            TestInstallation installation;
            installation.write_three_entry_topic();
            tools::write_file(installation.start() / "FILES.BBS", "old listing");
            // Permission bits do not stop root, so the read-only mode takes effect only because
            // the program runs as another user, set below.
            chmod((installation.start() / "FILES.BBS").c_str(), 0444);
            TerminalEmulator::Options options = options_for(deliverable.binary, installation);
            options.user = nobody;
            TerminalEmulator terminal(options);
            ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
            // The report is as low as row 7 because the data file is opened and its entries
            // counted before the listing is created.
            EXPECT_EQ(terminal.row_text(7),
                      report_at(75, Step::create_listing_file, deliverable.deliverable));
            EXPECT_EQ(installation.listing("FILES"), "old listing");
        }
    }
}

// Joined to a directory, these names would lead out of it: one level up by either separator, or to
// a drive. They are refused with error 64 before the topic is shown as opened, hence the report on
// row 5.
TEST(Export, ATopicNameWithASeparatorStaysInsideItsDirectories) {
    for (const std::string name : {"..\\EVIL", "../EVIL", "C:EVIL"}) {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics({{name, 'F'}});
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
        EXPECT_EQ(terminal.row_text(5), report_at(64, Step::open_data_file)) << name;
        EXPECT_FALSE(fs::exists(installation.morq() / "EVIL.DAT")) << name;
        EXPECT_FALSE(fs::exists(installation.root() / "EVIL.BBS")) << name;
        // Opening a topic whose data file is missing creates that file, so the empty directory
        // shows that the name was refused before anything was made.
        EXPECT_TRUE(fs::is_empty(installation.data())) << name;
    }
}

TEST(Export, ATopicNameEndsAtItsFirstNul) {
    TestInstallation installation;
    installation.write_paths();
    // The length 8 is needed, as a string built from the literal alone would end at the NUL. The
    // backslash behind the NUL would get the name refused if it counted.
    installation.write_topics({{std::string("FILES\0\\x", 8), 'F'}});
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
    EXPECT_EQ(terminal.row_text(6), "File Closed");
    EXPECT_TRUE(fs::exists(installation.start() / "FILES"));  // the name, cut at the NUL
}

// The break key during a long export: the previous listing stays as it was, whole, and the new
// file beside it goes; the screen's progress lines are whole.
TEST(Export, TheBreakKeyDuringALongExportKeepsThePreviousListing) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"LONG", 'F'}});
    // 20,000 lines of 82 bytes make a listing of 1,640,000 bytes, so that the run is still under
    // way when the key arrives.
    std::vector<TestEntry> entries(20'000, TestEntry{"LONGNAME.ZIP", "one of many"});
    installation.write_data("LONG", entries);
    tools::write_file(installation.start() / "LONG.BBS", "last night\r\n");
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
    ASSERT_TRUE(terminal.wait_for_screen_text("LONGNAME.ZIP   exported"));
    // A screen slower than the export: output waits in the terminal's queue at the quit key.
    ASSERT_TRUE(terminal.wait_until_output_stalls(terminal.pid()));
    terminal.type(quit_key);
    ASSERT_EQ(terminal.wait_for_exit(60s), 0);
    EXPECT_EQ(installation.listing("LONG"), "last night\r\n");
    EXPECT_TRUE(installation.leftovers().empty());
    EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_EQ(terminal.screen_text().find("Error"), std::string::npos);
    // What the break dropped on the way to the screen cut no progress line short.
    for (int row = 1; row <= 25; ++row) {
        const std::string text = terminal.row_text(row);
        // "File Closed" starts with the same word and would fail the comparison below, so the loop
        // also shows that the run did not finish.
        if (!text.starts_with("File")) continue;
        EXPECT_EQ(text, "File          LONGNAME.ZIP   exported") << "row " << row;
    }
}

// On a slow line (2,000 bytes a second) the break drops what still waits for the terminal: the
// shell's prompt follows at once, not after every queued progress line. What the terminal's
// reader already holds (a pseudo-terminal's read buffer of 4 KB) is beyond the program's reach.
TEST(Export, TheBreakDropsTheOutputStillQueuedForASlowLine) {
    TestInstallation installation;
    write_long_topic(installation, 20'000, "LONGNAME.ZIP");
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
    ASSERT_TRUE(terminal.wait_for_screen_text("LONGNAME.ZIP   exported"));
    // Long enough for the line's queue to fill.
    terminal.read_slowly(100, 50ms, 1s);
    // Taken before the key is typed, so that the difference below counts only what arrived after
    // it.
    const std::size_t shown = terminal.output().size();
    terminal.type(quit_key);
    // Twenty seconds at this speed let some 40,000 bytes through, far over the limit below, so
    // output that went on after the break would show in the count.
    terminal.read_slowly(100, 50ms, 20s);
    ASSERT_EQ(terminal.wait_for_exit(), 0);
    terminal.pump_for(1s);  // what is left, at once
    const std::size_t after = terminal.output().size() - shown;
    // The reader's 4 KB account for 4,096 of these bytes; the rest is room for what ends the run.
    EXPECT_LT(after, 6'000u);
    EXPECT_TRUE(terminal.cursor_visible());
    EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
}

}  // namespace
}  // namespace topic_export::testing
