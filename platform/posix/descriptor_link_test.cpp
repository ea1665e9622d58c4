// The link's reads, writes and its one wait, on real pipes.
#include "platform/posix/descriptor_link.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/break_request.hpp"
#include "platform/posix/signals/state.hpp"

namespace topic_export::platform {
namespace {

using std::chrono::milliseconds;

// A pipe whose ends close with the test.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        EXPECT_EQ(pipe(ends), 0);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
    }
    ~Pipe() {
        for (int fd : ends) {
            if (fd >= 0) ::close(fd);
        }
    }
    DescriptorLink reader() const { return DescriptorLink(ends[0]); }
    DescriptorLink writer() const { return DescriptorLink(ends[1]); }
    void close_writer() {
        ::close(ends[1]);
        ends[1] = -1;
    }
    void close_reader() {
        ::close(ends[0]);
        ends[0] = -1;
    }
};

TEST(DescriptorLink, AWaitTellsWhatCameFirst) {
    clear_every_request();
    Pipe empty;
    EXPECT_EQ(empty.reader().wait(Awaited{.input = true}, Deadline::after(milliseconds{20})),
              Came::deadline);
    EXPECT_EQ(empty.writer().wait(Awaited{.output = true}, Deadline::never()), Came::output);

    Pipe typed;
    ASSERT_EQ(typed.writer().write_all("C:\\MORQ\r"), 0);
    EXPECT_EQ(typed.reader().wait(Awaited{.input = true}, Deadline::never()), Came::input);
    EXPECT_EQ(typed.reader().bytes_waiting(), 8u);

    // A break request ends a wait that takes the wakeup, whatever else it waits for; one that
    // does not take it waits on.
    request_break();
    EXPECT_EQ(empty.reader().wait(Awaited{.input = true}, Deadline::never()), Came::wakeup);
    EXPECT_EQ(typed.reader().wait(Awaited{.input = true}, Deadline::never()), Came::wakeup);
    EXPECT_EQ(typed.reader().wait(Awaited{.input = true, .wakeup = false}, Deadline::now()),
              Came::input);
    EXPECT_EQ(empty.reader().wait(Awaited{.input = true, .wakeup = false}, Deadline::now()),
              Came::deadline);
    clear_every_request();
    EXPECT_EQ(empty.reader().wait(Awaited{.input = true}, Deadline::now()), Came::deadline);
}

// A request cleared wakes no wait after it; a request to end stays when the break key's is
// cleared.
TEST(DescriptorLink, AClearedRequestWakesNoWaitAgain) {
    make_break_wakeup();  // the wakeup exists, as the handlers make it at the start
    clear_every_request();
    Pipe empty;
    request_break();
    clear_break_request();
    EXPECT_EQ(empty.reader().wait(Awaited{.input = true}, Deadline::after(milliseconds{20})),
              Came::deadline);
    request_end();
    clear_break_request();
    EXPECT_EQ(empty.reader().wait(Awaited{.input = true}, Deadline::never()), Came::wakeup);
    clear_every_request();
    EXPECT_EQ(empty.reader().wait(Awaited{.input = true}, Deadline::after(milliseconds{20})),
              Came::deadline);
}

// What the signal handlers noted (a resize, a continue in front or behind) comes back from a
// terminal's wait, once, before anything else it waits for; any other wait leaves it, so that
// a device's wait cannot take the terminal's news.
TEST(DescriptorLink, OnlyATerminalsWaitTakesTheSignalsNews) {
    make_break_wakeup();  // the news is handed to the links with the wakeup
    clear_every_request();
    Pipe typed;
    ASSERT_EQ(typed.writer().write_all("F\r"), 0);
    const DescriptorLink terminal = typed.reader();
    const Awaited keys{.input = true, .display = true};

    note_display_changed();
    EXPECT_EQ(terminal.wait(Awaited{.input = true}, Deadline::never()), Came::input);
    EXPECT_EQ(terminal.wait(keys, Deadline::never()), Came::resized);
    EXPECT_EQ(terminal.wait(keys, Deadline::never()), Came::input);  // told once

    take_terminal_again();  // the continue's handler, with no terminal looked after
    EXPECT_EQ(terminal.look(), Came::deadline);

    Pipe other;
    look_after_terminal(other.ends[0], termios{}, false);  // not a terminal: always in front
    note_display_changed();
    take_terminal_again();
    // A look tells the news without waiting, the continue first, then the resize.
    EXPECT_EQ(terminal.look(), Came::continued);
    EXPECT_EQ(terminal.look(), Came::resized);
    EXPECT_EQ(terminal.look(), Came::deadline);
    stop_looking_after_terminal();
}

TEST(DescriptorLink, ReadsTellBytesNothingYetAndTheEnd) {
    Pipe pipe;
    fcntl(pipe.ends[0], F_SETFL, O_NONBLOCK);
    char buffer[16];
    const Transfer nothing = pipe.reader().read_some(buffer);
    EXPECT_TRUE(nothing.would_wait);
    EXPECT_FALSE(nothing.ended());

    ASSERT_EQ(pipe.writer().write_all("F\r"), 0);
    const Transfer got = pipe.reader().read_some(buffer);
    EXPECT_EQ(std::string(buffer, got.bytes), "F\r");

    // The writer gone: the wait says so (as input or a hangup) and the read is the end.
    pipe.close_writer();
    const Came came = pipe.reader().wait(Awaited{.input = true}, Deadline::never());
    EXPECT_TRUE(came == Came::input || came == Came::hangup);
    const Transfer end = pipe.reader().read_some(buffer);
    EXPECT_TRUE(end.ended());
    EXPECT_EQ(end.error, 0);
}

TEST(DescriptorLink, AWriteThatCannotGoOnEndsWithItsError) {
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    Pipe pipe;
    pipe.close_reader();
    errno = 0;
    EXPECT_EQ(pipe.writer().write_all("Path to MORQ Directory? "), EPIPE);
    EXPECT_EQ(errno, 0);  // the caller's errno is left as it was
    sigaction(SIGPIPE, &before, nullptr);
}

TEST(DescriptorLink, AFullPipeWaitsForItsReaderOrABreak) {
    clear_every_request();
    Pipe pipe;
    const std::string block(4096, 'x');
    while (!pipe.writer().write_some(block).would_wait) {
    }
    EXPECT_EQ(pipe.writer().wait(Awaited{.output = true}, Deadline::after(milliseconds{20})),
              Came::deadline);
    // A write that waits for a reader ends at a break request, without an error.
    request_break();
    EXPECT_EQ(pipe.writer().write_all(block), 0);
    clear_every_request();
}

TEST(Deadline, WhatIsLeftIsRoundedUpAndNeverHasNone) {
    EXPECT_FALSE(Deadline::never().left().has_value());
    EXPECT_FALSE(Deadline::never().passed());
    EXPECT_TRUE(Deadline::now().passed());
    EXPECT_FALSE(Deadline::after(milliseconds{5000}).passed());
    EXPECT_EQ(Deadline::at(Deadline::Clock::now() - milliseconds{5}).left(), milliseconds{0});
    // Rounded up: a wait of what is left ends at or after the deadline, never just before it.
    const auto when = Deadline::Clock::now() + std::chrono::microseconds{10'500};
    const auto left = Deadline::at(when).left();
    ASSERT_TRUE(left.has_value());
    EXPECT_GE(Deadline::Clock::now() + *left, when);
    const Deadline soon = Deadline::after(milliseconds{50});
    ASSERT_TRUE(Deadline::never().sooner(soon).left().has_value());
    EXPECT_LE(Deadline::never().sooner(soon).left(), milliseconds{50});
    EXPECT_LE(soon.sooner(Deadline::after(milliseconds{5000})).left(), milliseconds{50});
    EXPECT_LE(Deadline::after(milliseconds{5000}).sooner(soon).left(), milliseconds{50});
}

}  // namespace
}  // namespace topic_export::platform
