// The whole run of the built program on a pseudo-terminal, answers typed, the output drained
// by a plain reader and by the terminal emulator of the tests; beside it the floor reference,
// which makes the same calls per entry and nothing else. Reports wall time, CPU time and peak
// resident memory over repeated runs. The same export without a terminal (standard input and
// output on pipes) is measured against the one on a pseudo-terminal.
//   whole-run-benchmark TOPIC_EXPORT FLOOR_REFERENCE MAKE_LARGE_INSTALLATION [RUNS]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/posix/session.hpp"
#include "testing/posix/temporary_directory.hpp"
#include "testing/posix/unattended_run.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using topic_export::testing::TerminalEmulator;

struct Measure {
    double wall_ms;
    double cpu_ms;
    long peak_kib;
};

double cpu_ms_of(const rusage& usage) {
    const auto seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
    const auto microseconds = usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    return static_cast<double>(seconds) * 1e3 + static_cast<double>(microseconds) / 1e3;
}

// The program on a pseudo-terminal, its output read and dropped; the cursor question is
// answered and, once asked, the two questions too.
Measure run_plain(const std::vector<std::string>& argv, const fs::path& directory,
                  const std::string& drive, bool dialogue) {
    const auto started = Clock::now();
    int master = -1;
    winsize size{25, 80, 0, 0};
    // The child's peak resident memory (ru_maxrss) also counts what it shared with this process
    // before its exec, the same for every run: compare runs with each other, not with zero.
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        if (chdir(directory.c_str()) != 0) _exit(120);
        setenv("TOPIC_EXPORT_DRIVE_C", drive.c_str(), 1);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    std::string seen;
    int answered = 0;
    char chunk[65536];
    for (;;) {
        pollfd waiting{master, POLLIN, 0};
        if (poll(&waiting, 1, 10'000) <= 0) break;
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0) break;
        if (!dialogue) continue;
        if (answered < 3) seen.append(chunk, static_cast<std::size_t>(got));
        if (answered == 0 && seen.find("\x1b[6n") != std::string::npos) {
            [[maybe_unused]] auto ignored = write(master, "\x1b[1;1R", 6);
            answered = 1;
        }
        if (answered == 1 && seen.find("Directory? ") != std::string::npos) {
            [[maybe_unused]] auto ignored = write(master, "C:\\MORQ\r", 8);
            answered = 2;
        }
        if (answered == 2 && seen.find("Files)? ") != std::string::npos) {
            [[maybe_unused]] auto ignored = write(master, "F\r", 2);
            answered = 3;
            seen.clear();
        }
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    close(master);
    return Measure{std::chrono::duration<double, std::milli>(Clock::now() - started).count(),
                   cpu_ms_of(usage), usage.ru_maxrss};
}

Measure run_emulated(const std::vector<std::string>& argv, const fs::path& directory,
                     const std::string& drive, bool dialogue) {
    const auto started = Clock::now();
    TerminalEmulator::Options options;
    options.program = argv[0];
    options.working_directory = directory.string();
    options.environment = {"TOPIC_EXPORT_DRIVE_C=" + drive};
    std::optional<int> exit_code;
    rusage usage{};
    if (dialogue) {
        TerminalEmulator terminal(options);
        exit_code = topic_export::testing::answer_both(terminal, "C:\\MORQ", "F");
        usage = terminal.usage();
    } else {
        options.arguments.assign(argv.begin() + 1, argv.end());
        TerminalEmulator terminal(options);
        exit_code = terminal.wait_for_exit(std::chrono::minutes(5));
        usage = terminal.usage();
    }
    if (exit_code != 0) std::fprintf(stderr, "a run ended with %d\n", exit_code.value_or(-1));
    return Measure{std::chrono::duration<double, std::milli>(Clock::now() - started).count(),
                   cpu_ms_of(usage), usage.ru_maxrss};
}

// The program without a controlling terminal, the answers on standard input and the screen's
// rows read from standard output, as a nightly event runs it.
Measure run_without_terminal(const std::string& program, const fs::path& directory,
                             const std::string& drive) {
    const auto started = Clock::now();
    topic_export::testing::UnattendedRun run;
    run.program = program;
    run.working_directory = directory.string();
    run.environment = {"TOPIC_EXPORT_DRIVE_C=" + drive};
    run.input = "C:\\MORQ\nF\n";
    const auto result = topic_export::testing::run_unattended(run, std::chrono::minutes(5));
    if (result.status != 0)
        std::fprintf(stderr, "a run ended with %d\n", result.status.value_or(-1));
    return Measure{std::chrono::duration<double, std::milli>(Clock::now() - started).count(),
                   cpu_ms_of(result.usage), result.usage.ru_maxrss};
}

struct Summary {
    double median, min, max;
};

Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return Summary{values[values.size() / 2], values.front(), values.back()};
}

void report(const char* what, int entries, const char* drain, const std::vector<Measure>& runs) {
    std::vector<double> wall, cpu, peak;
    for (const auto& run : runs) {
        wall.push_back(run.wall_ms);
        cpu.push_back(run.cpu_ms);
        peak.push_back(static_cast<double>(run.peak_kib));
    }
    const Summary w = summarise(wall), c = summarise(cpu), p = summarise(peak);
    std::printf(
        "%-16s %6d  %-9s  wall %8.1f ms [%7.1f, %7.1f]  cpu %7.1f ms [%7.1f, %7.1f]  peak %6.0f "
        "KiB [%5.0f, %5.0f]\n",
        what, entries, drain, w.median, w.min, w.max, c.median, c.min, c.max, p.median, p.min,
        p.max);
}

// Runs alternate, so each run has a partner measured a moment apart: the median of the pairs'
// ratios is steadier on a busy machine than the ratio of the medians, which is shown beside it.
void report_ratio(int entries, const char* drain, const char* what,
                  const std::vector<Measure>& first, const std::vector<Measure>& second) {
    std::vector<double> pairs, first_wall, second_wall;
    for (std::size_t run = 0; run < first.size(); ++run) {
        pairs.push_back(first[run].wall_ms / second[run].wall_ms);
        first_wall.push_back(first[run].wall_ms);
        second_wall.push_back(second[run].wall_ms);
    }
    const Summary paired = summarise(pairs);
    std::printf("%-16s %6d  %-9s  ratio%s: median of pairs %.2f [%.2f, %.2f], of medians %.2f\n",
                "", entries, drain, what, paired.median, paired.min, paired.max,
                summarise(first_wall).median / summarise(second_wall).median);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: whole-run-benchmark TOPIC_EXPORT FLOOR_REFERENCE "
                     "MAKE_LARGE_INSTALLATION [RUNS]\n");
        return 2;
    }
    const std::string program = fs::absolute(argv[1]);
    const std::string floor = fs::absolute(argv[2]);
    const std::string generator = fs::absolute(argv[3]);
    const int runs = argc > 4 ? std::atoi(argv[4]) : 5;

    for (const int entries : {0, 1000, 32767}) {
        topic_export::testing::TemporaryDirectory temp;
        const std::string make =
            generator + " '" + temp.path().string() + "' " + std::to_string(entries);
        if (std::system(make.c_str()) != 0) return 1;
        const fs::path start = temp / "START";
        const std::string data = (temp / "MORQ" / "DATA" / "BIG.DAT").string();
        const std::string listing = (start / "FLOOR.BBS").string();
        for (const bool emulated : {false, true}) {
            const char* drain = emulated ? "emulator" : "plain";
            auto run = emulated ? run_emulated : run_plain;
            std::vector<Measure> tool_runs, floor_runs;
            for (int repeat = 0; repeat < runs; ++repeat) {
                tool_runs.push_back(run({program}, start, temp.path().string(), true));
                floor_runs.push_back(
                    run({floor, data, listing}, start, temp.path().string(), false));
            }
            report("topic-export", entries, drain, tool_runs);
            report("floor-reference", entries, drain, floor_runs);
            report_ratio(entries, drain, "", tool_runs, floor_runs);
        }
    }
    // The largest export without a terminal against the same on a pseudo-terminal.
    {
        topic_export::testing::TemporaryDirectory temp;
        const std::string make = generator + " '" + temp.path().string() + "' 32767";
        if (std::system(make.c_str()) != 0) return 1;
        std::vector<Measure> unattended_runs, pty_runs;
        for (int repeat = 0; repeat < runs; ++repeat) {
            unattended_runs.push_back(
                run_without_terminal(program, temp / "START", temp.path().string()));
            pty_runs.push_back(run_plain({program}, temp / "START", temp.path().string(), true));
        }
        report("topic-export", 32767, "stdout", unattended_runs);
        report("topic-export", 32767, "plain", pty_runs);
        report_ratio(32767, "stdout", ", unattended to pty", unattended_runs, pty_runs);
    }
    // Many matching topics, one small data file each: the cost of a topic stays the same
    // whatever the number of files in the data and start directories.
    std::vector<double> per_topic;
    for (const int topics : {1000, 10000}) {
        topic_export::testing::TemporaryDirectory temp;
        const std::string make =
            generator + " '" + temp.path().string() + "' 1 " + std::to_string(topics);
        if (std::system(make.c_str()) != 0) return 1;
        std::vector<Measure> tool_runs;
        for (int repeat = 0; repeat < runs; ++repeat) {
            for (const auto& listing : fs::directory_iterator(temp / "START")) {
                fs::remove(listing.path());
            }
            tool_runs.push_back(run_plain({program}, temp / "START", temp.path().string(), true));
        }
        report("topic-export", topics, "topics", tool_runs);
        std::vector<double> wall;
        for (const auto& m : tool_runs) wall.push_back(m.wall_ms / topics);
        per_topic.push_back(summarise(wall).median);
        std::printf("%-16s %6d  %-9s  median wall per topic %.3f ms\n", "", topics, "topics",
                    per_topic.back());
    }
    std::printf("%-16s %6s  %-9s  ratio per topic, 10000 to 1000 topics %.2f\n", "", "", "topics",
                per_topic[1] / per_topic[0]);
    return 0;
}
