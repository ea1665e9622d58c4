#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace topic_export::testing {

// A run without a controlling terminal, as cron or a service starts it: a session of its own,
// standard input, output and error on pipes.
struct UnattendedRun {
    std::string program;
    std::vector<std::string> arguments;
    std::string working_directory;
    std::vector<std::string> environment;  // NAME=value, added to this process's
    std::string input;                     // written to standard input, which then ends
    bool keep_input_open = false;          // standard input never ends when true
    // Standard output is not read until this holds and the program waits for its full pipe;
    // then `signals_when_held` are sent to it, in order, 50 ms apart.
    std::function<bool()> hold_output_until;
    std::vector<int> signals_when_held;
    // Standard output's pipe is non-blocking, as a parent may leave it.
    bool output_non_blocking = false;
    // The descriptor (1 or 2) that systemd's JOURNAL_STREAM names, as for a service whose
    // output goes to the journal; 0 for none.
    int journal_stream = 0;
    // Run as this unprivileged user (when the tests run as root), in an environment of its
    // own: `environment` alone, as cron gives its jobs.
    std::optional<uid_t> user;
};

struct UnattendedResult {
    std::optional<int> status;  // the exit code, or 128 + the signal; nothing when still running
    std::string output;
    std::string error;
    rusage usage{};  // what the ended program used
};

UnattendedResult run_unattended(const UnattendedRun& run,
                                std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace topic_export::testing
