/*
 * Runs a child on three pipes and returns its output, errors, exit status and resource use. After
 * the start a single poll loop serves all pipes, so that neither side gets stuck on a full one
 * while the other waits. The loop ends when both output pipes have closed or the limit has passed;
 * then the child is reaped, or killed if it still runs.
 */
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
    ChildStart start{.program = run.program,
                     .arguments = run.arguments,
                     .working_directory = run.working_directory,
                     .standard = {input[0], output[1], error[1]},
                     .clear_environment = run.user.has_value(),
                     .user = run.user};
    // The flag belongs to the open pipe and not to the descriptor, so the child's standard output
    // has it too.
    if (run.output_non_blocking) fcntl(output[1], F_SETFL, O_NONBLOCK);
    if (!run.user) {
        // The transcripts the tests expect are UTF-8, whatever the caller's locale; a test names
        // another where it wants one.
        start.environment.emplace_back("LC_ALL=C.UTF-8");
        // The journal's stream is the child's standard output or error: the pipe it gets.
        struct stat stream {};
        // The device and inode numbers name the pipe: 14 and 90210 would give
        // "JOURNAL_STREAM=14:90210", and the child finds the same pair with fstat on its own
        // descriptor.
        const int journal = run.journal_stream == STDOUT_FILENO   ? output[1]
                            : run.journal_stream == STDERR_FILENO ? error[1]
                                                                  : -1;
        if (journal >= 0 && fstat(journal, &stream) == 0) {
            start.environment.push_back("JOURNAL_STREAM=" + std::to_string(stream.st_dev) + ":" +
                                        std::to_string(stream.st_ino));
        }
    }
    start.environment.insert(start.environment.end(), run.environment.begin(),
                             run.environment.end());
    const pid_t child = start_child(start);
    // The child's ends must be closed here: while this process held a writing end, reading would
    // not reach the end of the output and the loop would run to its deadline.
    close(input[0]);
    close(output[1]);
    close(error[1]);
    // A blocking write of a long input could hang here while the child waits for its own output to
    // be read.
    fcntl(input[1], F_SETFL, O_NONBLOCK);
    // Holds for the whole process and stays after the return. The write then fails with EPIPE
    // instead, and the loop drops the remaining input.
    signal(SIGPIPE, SIG_IGN);  // a program that ends before reading all its input

    UnattendedResult result;
    std::string_view left = run.input;
    int to_child = input[1];
    // Without input the child finds the end of its standard input at once.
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
        // A sleeping child is taken to be waiting on its full pipe. Until both conditions hold
        // they are tried again on each turn, at most about 20 ms apart while the pipes are quiet.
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
        // poll skips negative descriptors and leaves their revents at 0, which is how a held or
        // closed pipe and a finished input are left out.
        std::array<pollfd, 3> waiting{pollfd{held ? -1 : from_child[0], POLLIN, 0},
                                      pollfd{from_child[1], POLLIN, 0},
                                      pollfd{left.empty() ? -1 : to_child, POLLOUT, 0}};
        if (poll(waiting.data(), waiting.size(), 20) < 0 && errno != EINTR) break;
        for (std::size_t index = 0; index < 2; ++index) {
            // Any event leads to a read, as a hang-up may come without POLLIN, and only the read
            // of 0 bytes shows that all output was taken.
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
            // If the pipe takes 65536 of 100000 bytes, 34464 stay for the next turns. A full pipe
            // (EAGAIN) keeps them too; other errors give them up.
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
    // Before the deadline this blocks until the child exits; after it, it only asks whether the
    // child has ended.
    if (wait4(child, &status, std::chrono::steady_clock::now() < deadline ? 0 : WNOHANG,
              &result.usage) == child) {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        // The status stays empty, which tells the caller that the time ran out. The second wait
        // keeps a zombie from staying behind.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // Closed only after the child is reaped, so with keep_input_open it saw no end of input while
    // it ran.
    if (to_child >= 0) close(to_child);
    return result;
}

}  // namespace topic_export::testing
