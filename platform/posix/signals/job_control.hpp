#pragma once

#include <string_view>

namespace topic_export::platform {

// The terminal among the shell's jobs: whether the program may use it now, and the job's stop.
// What the signal handlers touch is in signal_state.hpp.

// Whether this process's group is the terminal's foreground job: only then may it set the
// terminal (from the background the kernel would stop it with SIGTTOU). A terminal that is not
// the process's controlling terminal counts as in front.
bool in_foreground(int fd) noexcept;
// The terminal is this session's controlling terminal: the kernel turns its quit and suspend
// keys into signals for the foreground job.
bool is_controlling_terminal(int fd) noexcept;
// The process leads its own group: a job-control shell made it a job (or the first process of
// a pipeline) of its own.
bool leads_its_group();
// No shell of the session could continue the process's group after a stop.
bool process_group_orphaned() noexcept;
// The signal's action is to ignore it: ignored on purpose when the program started.
bool signal_ignored(int signal);
// The suspend key may stop the job: a shell could continue it (the group is not orphaned) and
// the stop was not ignored on purpose at the start (trap '' TSTP).
bool job_can_stop();
// Stops the whole job as the terminal's suspend key does; returns once it is continued. The
// terminal is to be given back before.
void stop_job();
// Started in the background, the program waits here to be brought forward before it asks or
// draws anything.
void wait_for_foreground(int fd);
// Output paused by the user's Ctrl+S flows again.
void resume_output(int fd) noexcept;
// The bytes that give the terminal back are the last it gets, whatever waits in its queue.
void write_restoring(int fd, std::string_view bytes) noexcept;

}  // namespace topic_export::platform
