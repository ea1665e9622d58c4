#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>

namespace topic_export::testing {

// The unprivileged user that tests run the program as where permissions matter.
inline constexpr uid_t nobody = 65534;

// A process as /proc shows it: its state ('R', 'S', 'T', ...) and its parent.
struct ProcessState {
    char state = '?';
    pid_t parent = 0;
};

std::optional<ProcessState> process_state(pid_t pid);
// In a child about to start a program: the signal dispositions a program gets from a shell,
// whatever this test process set for itself (it ignores SIGPIPE).
void default_signal_dispositions();
// The first child that `parent` started; nothing while it has none.
std::optional<pid_t> child_of(pid_t parent);
// Waits until `pid` is in `state` (true), or is gone or the limit passes (false).
bool wait_for_process_state(pid_t pid, char state,
                            std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace topic_export::testing
