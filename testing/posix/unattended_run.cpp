#include "testing/posix/unattended_run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "testing/posix/processes.hpp"

namespace topic_export::testing {

UnattendedResult run_unattended(const UnattendedRun& run, std::chrono::milliseconds limit) {
    int input[2], output[2], error[2];
    if (pipe(input) != 0 || pipe(output) != 0 || pipe(error) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        setsid();  // no controlling terminal
        default_signal_dispositions();
        dup2(input[0], STDIN_FILENO);
        if (run.output_non_blocking) fcntl(output[1], F_SETFL, O_NONBLOCK);
        dup2(output[1], STDOUT_FILENO);
        dup2(error[1], STDERR_FILENO);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        if (!run.working_directory.empty() && chdir(run.working_directory.c_str()) != 0) {
            _exit(120);
        }
        // The transcripts the tests expect are UTF-8, whatever the caller's locale; a test names
        // another where it wants one.
        setenv("LC_ALL", "C.UTF-8", 1);
        struct stat stream {};
        if (run.journal_stream != 0 && fstat(run.journal_stream, &stream) == 0) {
            const std::string named =
                std::to_string(stream.st_dev) + ":" + std::to_string(stream.st_ino);
            setenv("JOURNAL_STREAM", named.c_str(), 1);
        }
        if (run.user) {
            clearenv();
            if (geteuid() == 0 && (setgid(*run.user) != 0 || setuid(*run.user) != 0)) _exit(121);
        }
        for (const auto& setting : run.environment) putenv(strdup(setting.c_str()));
        std::vector<char*> argv{const_cast<char*>(run.program.c_str())};
        for (const auto& argument : run.arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    close(error[1]);
    fcntl(input[1], F_SETFL, O_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);  // a program that ends before reading all its input

    UnattendedResult result;
    std::string_view left = run.input;
    int to_child = input[1];
    if (left.empty() && !run.keep_input_open) {
        close(to_child);
        to_child = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::array<std::string*, 2> sinks{&result.output, &result.error};
    std::array<int, 2> from_child{output[0], error[0]};
    bool held = static_cast<bool>(run.hold_output_until);
    while ((from_child[0] >= 0 || from_child[1] >= 0) &&
           std::chrono::steady_clock::now() < deadline) {
        if (held && run.hold_output_until() &&
            process_state(child).value_or(ProcessState{}).state == 'S') {
            held = false;
            for (const int signal : run.signals_when_held) {
                if (signal != run.signals_when_held.front()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                kill(child, signal);
            }
        }
        std::array<pollfd, 3> waiting{pollfd{held ? -1 : from_child[0], POLLIN, 0},
                                      pollfd{from_child[1], POLLIN, 0},
                                      pollfd{left.empty() ? -1 : to_child, POLLOUT, 0}};
        if (poll(waiting.data(), waiting.size(), 20) < 0 && errno != EINTR) break;
        for (std::size_t index = 0; index < 2; ++index) {
            if (waiting[index].revents == 0) continue;
            char chunk[65536];
            const ssize_t got = read(from_child[index], chunk, sizeof chunk);
            if (got > 0) {
                sinks[index]->append(chunk, static_cast<std::size_t>(got));
            } else {
                close(from_child[index]);
                from_child[index] = -1;
            }
        }
        if (waiting[2].revents != 0) {
            const ssize_t written = write(to_child, left.data(), left.size());
            if (written > 0) left.remove_prefix(static_cast<std::size_t>(written));
            if (written < 0 && errno != EAGAIN) left = {};
            if (left.empty() && !run.keep_input_open) {
                close(to_child);
                to_child = -1;
            }
        }
    }
    for (const int fd : from_child) {
        if (fd >= 0) close(fd);
    }
    int status = 0;
    if (wait4(child, &status, std::chrono::steady_clock::now() < deadline ? 0 : WNOHANG,
              &result.usage) == child) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (to_child >= 0) close(to_child);
    return result;
}

}  // namespace topic_export::testing
