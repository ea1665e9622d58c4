// The process's signals around the run, in a child process of their own.
#include "platform/posix/signals/handlers.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/break_request.hpp"

namespace topic_export::platform {
namespace {

// How a child that runs `body` and then exits with 0 ends: its wait status.
template <class Body>
int status_of_child(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(Signals, ARequestToEndWhileTheHandlersAreInPlaceIsABreak) {
    const int status = status_of_child([] {
        SignalHandlers handlers;
        handlers.install();
        raise(SIGTERM);
        if (!break_requested() || ending_signal() != SIGTERM) _exit(3);
        handlers.remove();
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Signals, ARequestToEndAfterTheHandlersWereGivenBackDoesNotEndTheProcess) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        const int status = status_of_child([signal] {
            SignalHandlers handlers;
            handlers.install();
            handlers.remove();
            raise(signal);  // as the process exits
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal << ": " << status;
    }
}

}  // namespace
}  // namespace topic_export::platform
