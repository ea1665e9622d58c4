#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace topic_export::testing {

// The unprivileged user that tests run the program as where permissions matter.
inline constexpr uid_t nobody = 65534;

// A process as /proc shows it: its state ('R', 'S', 'T', ...) and its parent.
struct ProcessState {
    char state = '?';
    pid_t parent = 0;
};

std::optional<ProcessState> process_state(pid_t pid);
// How a test starts a program: in a session of its own, with `terminal` as its controlling
// terminal and standard descriptors (none: no controlling terminal), each of `standard` that is
// given as that descriptor, nothing else open; in its folder, with its environment and limits,
// as `user` where the tests run as root (permission bits bind every other user already), and
// with the signal dispositions a program gets from a shell, whatever this test process set for
// itself (it ignores SIGPIPE).
struct ChildStart {
    std::string program{};
    std::vector<std::string> arguments{};
    std::string working_directory{};
    int terminal = -1;
    std::array<int, 3> standard{-1, -1, -1};
    bool close_standard_output = false;      // nowhere to write
    bool clear_environment = false;          // only `environment`, a user's fresh start
    std::vector<std::string> environment{};  // NAME=value, set in order
    std::vector<std::pair<int, rlim_t>> limits{};
    std::optional<uid_t> user{};
};
// The child's process id. In the child a folder that cannot be entered ends it with 120, a user
// that cannot be taken with 121, a terminal that cannot be made its own with 122, a program that
// cannot be run with 127.
pid_t start_child(const ChildStart& start);
// The first child that `parent` started; nothing while it has none.
std::optional<pid_t> child_of(pid_t parent);
// Waits until `pid` is in `state` (true), or is gone or the limit passes (false).
bool wait_for_process_state(pid_t pid, char state,
                            std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace topic_export::testing
