/*
 * Starts a program in a controlled child process and observes processes through /proc. The child
 * sets up its session, descriptors, folder, environment, limits and user in that order before it
 * becomes the program, and reports a failed step by its exit code. The look-ups by parent and by
 * state both rest on process_state.
 */
#include "testing/posix/processes.hpp"

#include <sys/ioctl.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace topic_export::testing {

std::optional<ProcessState> process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The command name stands in parentheses and may itself hold blanks or parentheses, so the
    // last one counts: "42 (a) b) S 7" leaves "S 7".
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    ProcessState found;
    rest >> found.state >> found.parent;
    return found;
}

pid_t start_child(const ChildStart& start) {
    // Everything the child uses is made here: nothing may be allocated between setting an
    // address-space limit and the program.
    std::vector<char*> argv{const_cast<char*>(start.program.c_str())};
    for (const auto& argument : start.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> environment;
    // Copies, because putenv keeps the pointer it is given instead of the text. After the fork the
    // parent frees its own set; the child's must last until execv.
    for (const auto& setting : start.environment) environment.push_back(strdup(setting.c_str()));
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child > 0) {
        for (char* setting : environment) std::free(setting);
        return child;
    }
    // Only a session leader without a controlling terminal can take one, so this comes before
    // TIOCSCTTY.
    setsid();
#ifdef __linux__
    // A test that is ended from outside (its time limit) takes its program with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // An ignored signal stays ignored across execv, unlike a handler, so the default is put back
    // by hand.
    signal(SIGPIPE, SIG_DFL);
    if (start.terminal >= 0) {
        if (ioctl(start.terminal, TIOCSCTTY, 0) != 0) _exit(122);
        for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            dup2(start.terminal, standard);
        }
    }
    // Runs after the terminal was put on all three, so a given descriptor replaces it there; -1
    // keeps what is in place.
    for (int standard = 0; standard < 3; ++standard) {
        const int given = start.standard.at(static_cast<std::size_t>(standard));
        if (given >= 0) dup2(given, standard);
    }
    if (start.close_standard_output) close(STDOUT_FILENO);
    // Only the standard descriptors go to the program, so that a limit on open files counts from
    // there.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (!start.working_directory.empty() && chdir(start.working_directory.c_str()) != 0) {
        _exit(120);
    }
    if (start.clear_environment) clearenv();
    for (char* setting : environment) putenv(setting);
    // Both the soft and the hard limit are set, while the child may still be root and can raise a
    // hard limit.
    for (const auto& [resource, value] : start.limits) {
        const rlimit limit{value, value};
        setrlimit(resource, &limit);
    }
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (start.user && geteuid() == 0 && (setgid(*start.user) != 0 || setuid(*start.user) != 0)) {
        _exit(121);
    }
    execv(argv[0], argv.data());
    _exit(127);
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
        // A zombie counts as gone, so waiting for state 'Z' gives false as well.
        if (!now || now->state == 'Z') return false;
        if (now->state == state) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace topic_export::testing
