/*
 * Reads process states and parents from /proc, which also covers processes that are not children
 * of the test. Each look parses the stat file afresh, and the search and the wait both take an
 * empty result as a process that is gone.
 */
#include "testing/posix/processes.hpp"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace topic_export::testing {

std::optional<ProcessState> process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The name in parentheses may itself hold blanks or ')', so the fields are taken from after
    // the last one: "42 (a) b) S 7" leaves "S 7".
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    ProcessState found;
    rest >> found.state >> found.parent;
    return found;
}

// An ignored signal stays ignored across exec, so it must be reset before the program starts.
void default_signal_dispositions() {
    signal(SIGPIPE, SIG_DFL);
}

std::optional<pid_t> child_of(pid_t parent) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        const auto state = process_state(pid);
        if (state && state->parent == parent) return pid;
    }
    return std::nullopt;
}

bool wait_for_process_state(pid_t pid, char state, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto now = process_state(pid);
        // A zombie changes state no more, so waiting on would only use up the limit.
        if (!now || now->state == 'Z') return false;
        if (now->state == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace topic_export::testing
