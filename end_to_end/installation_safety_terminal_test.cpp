// What the built program does to an installation on real permission setups, links, special
// files, limits and concurrent runs: it never damages a file it only reads, and every name
// reaches the place it names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>

#include "testing/built_deliverables.hpp"
#include "testing/posix/session.hpp"
#include "testing/reports.hpp"
#include "tools/installation_writer.hpp"

namespace topic_export::testing {
namespace {

namespace fs = std::filesystem;

// Every file below a directory and its bytes.
std::map<std::string, std::string> contents_below(const fs::path& directory) {
    // The map is keyed by path, so comparing two of them reveals added, removed and changed files
    // alike. Directories are walked but not recorded. The caller must be allowed to list the whole
    // tree at that moment.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file()) contents[entry.path().string()] = read_file(entry.path());
    }
    return contents;
}

// The search runs upwards from row 25, so it needs a screen of at least that height. It serves
// tests in which the number of rows before the final message is not fixed, and gives an empty
// string for a blank screen.
std::string last_text_row(const TerminalEmulator& terminal) {
    for (int row = 25; row >= 1; --row) {
        if (!terminal.row_text(row).empty()) return terminal.row_text(row);
    }
    return "";
}

TEST(InstallationSafety, DirectoriesThatMayBeEnteredButNotListedKeepEveryFile) {
    // For a user who is not the owner, 0711 allows entering only, and 0333 allows entering and
    // creating files but not listing them. In neither case can file names be found by reading the
    // directory.
    for (const mode_t mode : {0711u, 0333u}) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        const auto before = contents_below(installation.morq());
        chmod(installation.data().c_str(), mode);
        chmod(installation.morq().c_str(), mode);
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        // Root passes permission checks regardless of the mode, so the program has to run as
        // nobody for these modes to matter.
        options.user = nobody;
        TerminalEmulator terminal(options);
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0) << std::oct << mode;
        // The directories are opened again before contents_below walks them, since it has to list
        // them. The comparison with the earlier contents then also catches a file that was newly
        // created because an existing one was not found.
        chmod(installation.morq().c_str(), 0777);
        chmod(installation.data().c_str(), 0777);
        EXPECT_EQ(terminal.row_text(5), "Number of records is  3") << std::oct << mode;
        EXPECT_EQ(terminal.row_text(9), "File Closed") << std::oct << mode;
        EXPECT_EQ(installation.listing("FILES"), three_entry_listing()) << std::oct << mode;
        EXPECT_EQ(contents_below(installation.morq()), before) << std::oct << mode;
    }
}

TEST(InstallationSafety, TheListingGoesIntoTheStartDirectoryBesideItsCaseTwin) {
    TestInstallation installation;
    installation.write_three_entry_topic();
    // The two directories differ only in case. The run starts in the lower-case one, and the
    // listing must land there while its twin stays empty.
    fs::create_directories(installation.root() / "twin" / "start");
    fs::create_directories(installation.root() / "twin" / "START");
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.working_directory = (installation.root() / "twin" / "start").string();
    TerminalEmulator terminal(options);
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
    EXPECT_EQ(read_file(installation.root() / "twin" / "start" / "FILES.BBS"),
              three_entry_listing());
    EXPECT_TRUE(fs::is_empty(installation.root() / "twin" / "START"));
}

TEST(InstallationSafety, AListingIsNeverWrittenThroughAnotherUsersLink) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    for (const bool dangling : {false, true}) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        const fs::path target = installation.root() / "elsewhere.txt";
        if (!dangling) tools::write_file(target, "not yours");
        const fs::path link = installation.start() / "FILES.BBS";
        fs::create_symlink(target, link);
        // lchown changes the owner of the link itself, where chown would follow it to the target
        // and fail on a dangling one. The program then meets a link that belongs to somebody else.
        ASSERT_EQ(lchown(link.c_str(), nobody, nobody), 0);
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0) << dangling;
        EXPECT_EQ(terminal.row_text(7), report_at(75, Step::create_listing_file)) << dangling;
        // The refusal must leave no trace behind the link: an existing target keeps its text, and
        // a missing one is not created. exists follows links, but here it is asked about the
        // target path itself.
        if (dangling) {
            EXPECT_FALSE(fs::exists(target));
        } else {
            EXPECT_EQ(read_file(target), "not yours");
        }
    }
}

// A missing record file is created only where no name is: a dangling link of another user in
// its place is never followed to make its target.
TEST(InstallationSafety, ARecordFileIsNeverCreatedThroughAnotherUsersDanglingLink) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can run the program as another user";
    TestInstallation installation;
    installation.write_three_entry_topic();
    const fs::path target = installation.root() / "made-by-the-link.cfg";
    fs::remove(installation.morq() / "database.cfg");
    fs::create_symlink(target, installation.morq() / "database.cfg");  // root's own link
    // With full permissions on both directories, nobody could create the link's target. Error 75
    // can therefore not come from the directory modes, only from the way the link is treated.
    for (const fs::path& directory : {installation.root(), installation.morq()}) {
        fs::permissions(directory, fs::perms::all);
    }
    TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
    options.user = nobody;
    TerminalEmulator terminal(options);
    ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(installation.morq() / "database.cfg"));
    EXPECT_EQ(last_text_row(terminal), report_at(75, Step::open_topic_table));
}

// The link belongs to the user who runs the program, which is the difference from the refused
// case. The target receives the full listing, whether it is created now or replaces older text.
TEST(InstallationSafety, TheUsersOwnLinkIsFollowed) {
    for (const bool dangling : {false, true}) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        const fs::path target = installation.root() / "board-area.bbs";
        if (!dangling) tools::write_file(target, "old listing");
        fs::create_symlink(target, installation.start() / "FILES.BBS");
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0) << dangling;
        EXPECT_EQ(terminal.row_text(9), "File Closed") << dangling;
        EXPECT_EQ(read_file(target), three_entry_listing()) << dangling;
    }
}

TEST(InstallationSafety, SpecialFilesNeverMakeTheProgramWait) {
    {
        TestInstallation installation;
        installation.write_three_entry_topic();
        // Opening a FIFO for writing normally blocks until somebody opens it for reading. No
        // reader exists here, so the program has to report 71 instead, and the one-second wait
        // turns any blocking into a failure.
        ASSERT_EQ(mkfifo((installation.start() / "FILES.BBS").c_str(), 0666), 0);
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
        EXPECT_EQ(terminal.wait_for_exit(1s), 0);
        EXPECT_EQ(terminal.row_text(7),
                  report_at(71, Step::create_listing_file));  // nobody reads it
    }
    {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics({{"FIFO", 'F'}});
        // Opening a FIFO for reading can block in the same way while there is no writer. As a data
        // file it counts as one with 0 records, and the topic closes normally.
        ASSERT_EQ(mkfifo((installation.data() / "FIFO.DAT").c_str(), 0666), 0);
        TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
        ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
        EXPECT_EQ(terminal.wait_for_exit(1s), 0);
        EXPECT_EQ(terminal.row_text(5), "Number of records is  0");
        EXPECT_EQ(terminal.row_text(6), "File Closed");
    }
}

TEST(InstallationSafety, ABreakEndsAWaitForAListingThatIsNotRead) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"LONG", 'F'}});
    // 5,000 lines of 82 bytes are 410,000 bytes, far more than the 65,536 a Linux pipe holds by
    // default. The program must therefore get stuck on the unread FIFO before it is finished.
    installation.write_data("LONG", std::vector<TestEntry>(5'000, {"NAME.ZIP", "one of many"}));
    const fs::path fifo = installation.start() / "LONG.BBS";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // The reader has to be open before the program starts, or the listing could not be opened at
    // all. O_NONBLOCK keeps this open from waiting for a writer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // there, but never reading
    ASSERT_GE(reader, 0);
    TerminalEmulator terminal(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_TRUE(answer_questions(terminal, "C:\\MORQ", "F"));
    ASSERT_TRUE(terminal.wait_for_screen_text("NAME.ZIP       exported"));
    terminal.pump_for(300ms);  // the pipe is full and the program waits on it
    // The program must still be running at this point; otherwise the signal below would not be
    // ending a wait.
    ASSERT_FALSE(terminal.wait_for_exit(10ms));
    terminal.send_signal(SIGINT);
    EXPECT_EQ(terminal.wait_for_exit(1s), 0);
    EXPECT_EQ(terminal.screen_text().find("Error"), std::string::npos);
    EXPECT_TRUE(same_settings(terminal.settings_before(), terminal.settings_now()));
    // The reader stays open until the end. Closing it earlier would make the blocked write fail,
    // and the program would stop waiting for a reason other than the signal.
    close(reader);
}

TEST(InstallationSafety, TooManyOpenFilesIs67) {
#ifdef TOPIC_EXPORT_SANITIZED
    GTEST_SKIP() << "the sanitizers' runtime opens descriptors of its own at start";
#endif
    // The limits reach from one that leaves no descriptor free to ones that may suffice. Between
    // them the shortage can strike at different opens, so the test accepts either a completed
    // export or error 67 at any location, but no other ending.
    for (rlim_t limit = 3; limit <= 12; ++limit) {
        TestInstallation installation;
        installation.write_three_entry_topic();
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        options.open_files_limit = limit;
        TerminalEmulator terminal(options);
        if (limit == 3) {
            // With the terminal's three descriptors taken, the host's loader cannot open the
            // program's libraries: it never starts.
            EXPECT_EQ(terminal.wait_for_exit(), 127);
            continue;
        }
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0) << limit;
        const std::string last = last_text_row(terminal);
        EXPECT_TRUE(last == "File Closed" || last.starts_with("Error 67 at pgm-ctr: "))
            << "limit " << limit << ": " << last;
    }
}

TEST(InstallationSafety, AnAddressSpaceLimitGivesARefusalOrARunNeverAnAbort) {
#ifdef TOPIC_EXPORT_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
#endif
    TestInstallation installation;
    installation.write_three_entry_topic();
    auto run_under = [&](rlim_t limit) {
        TerminalEmulator::Options options = options_for(TOPIC_EXPORT_BINARY, installation);
        options.address_space_limit = limit;
        return std::make_unique<TerminalEmulator>(options);
    };
    // Below some limit the host's loader cannot even map the libraries and no program starts
    // (exit status 127): the lowest limit that starts it is looked for by halving.
    rlim_t too_low = 1 << 20;
    rlim_t enough = rlim_t{256} << 20;
    while (enough - too_low > (16 << 10)) {
        // A program that starts waits at its first question, so it does not exit with 127 within
        // the 300 ms and the middle becomes the new upper bound. An exit with 127 raises the lower
        // bound instead.
        const rlim_t middle = too_low + (enough - too_low) / 2;
        (run_under(middle)->wait_for_exit(300ms) == 127 ? too_low : enough) = middle;
    }
    rlim_t limit = enough;
    bool refused = false;
    bool ran = false;
    // From the lowest limit that starts the program, 96 runs climb 3 MiB in steps of 32 KiB. Each
    // must show either the refusal or the first question within five seconds; a crash would show
    // neither.
    for (const rlim_t end = limit + (3 << 20); limit < end; limit += 32 << 10) {
        auto terminal = run_under(limit);
        ASSERT_TRUE(terminal->pump_until(
            [&] {
                return terminal->screen_text().find("Program too big") != std::string::npos ||
                       terminal->screen_text().find(first_question) != std::string::npos;
            },
            5s))
            << limit << ":\n"
            << terminal->screen_text();
        if (terminal->screen_text().find("Program too big") != std::string::npos) {
            refused = true;
            EXPECT_EQ(terminal->wait_for_exit(), 0) << limit;
            continue;
        }
        ran = true;
        // Getting as far as the question is not enough: the export must also finish, so memory may
        // not run out halfway through a run that was accepted.
        ASSERT_EQ(answer_both(*terminal, "C:\\MORQ", "F"), 0) << limit;
        EXPECT_EQ(last_text_row(*terminal), "File Closed") << limit;
    }
    // Both outcomes must have occurred. If one is missing, the range of limits did not cover the
    // boundary between refusal and run, and the loop has proved less than it seems.
    EXPECT_TRUE(refused);
    EXPECT_TRUE(ran);
}

TEST(InstallationSafety, ADataFileOfFourGibibytesDoesNotWrap) {
    for (const auto& deliverable : built_deliverables) {
        TestInstallation installation;
        installation.write_paths();
        installation.write_topics({{"HUGE", 'F'}});
        installation.write_data("HUGE", three_entries());
        // Cut to 32 bits, this size would be 1,746 bytes and the file would pass for a small one.
        // The full size must lead to the range error, before any listing is created.
        fs::resize_file(installation.data() / "HUGE.DAT", (std::uintmax_t{1} << 32) + 1'746);
        TerminalEmulator terminal(options_for(deliverable.binary, installation));
        ASSERT_EQ(answer_both(terminal, "C:\\MORQ", "F"), 0);
        EXPECT_EQ(terminal.row_text(6),
                  report_at(6, Step::data_file_range, deliverable.deliverable));
        EXPECT_FALSE(installation.has_listing("HUGE"));
    }
}

TEST(InstallationSafety, ASecondRunOnTheSameListingIsRefusedAndChangesNothing) {
    TestInstallation installation;
    installation.write_paths();
    installation.write_topics({{"LONG", 'F'}});
    const std::vector<TestEntry> entries(2'000, {"NAME.ZIP", "one of many"});
    installation.write_data("LONG", entries);
    TerminalEmulator first(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_TRUE(answer_questions(first, "C:\\MORQ", "F"));
    ASSERT_TRUE(first.wait_for_screen_text("NAME.ZIP       exported"));
    // SIGSTOP freezes the first run without letting it clean up, so its listing remains open while
    // the second run tries to create the same one. The wait for a progress line makes sure that
    // the writing has begun.
    first.send_signal(SIGSTOP);  // the first run holds its listing half written

    TerminalEmulator second(options_for(TOPIC_EXPORT_BINARY, installation));
    ASSERT_EQ(answer_both(second, "C:\\MORQ", "F"), 0);
    EXPECT_EQ(second.row_text(7), report_at(70, Step::create_listing_file));

    first.send_signal(SIGCONT);
    ASSERT_EQ(first.wait_for_exit(30s), 0);
    std::string expected;
    for (std::size_t line = 0; line < entries.size(); ++line) {
        // This rebuilds a line by its widths: 8 characters and 4 blanks for the name, 4 blanks
        // between, 11 characters and 53 blanks for the description, then the line end. Equality
        // over 2,000 lines shows that the refused run neither truncated the listing nor added to
        // it.
        expected += std::string("NAME.ZIP    ") + "    " + "one of many" + std::string(53, ' ');
        expected += "\r\n";
    }
    EXPECT_EQ(installation.listing("LONG"), expected);
}

}  // namespace
}  // namespace topic_export::testing
