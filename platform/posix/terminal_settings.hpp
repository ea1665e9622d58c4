#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

namespace topic_export::platform {

// The terminal's settings while a reply is read: raw, no echo, no signals from keys.
termios raw_settings(termios settings);
// While busy the terminal's own flow control pauses and resumes the output (Ctrl+S, Ctrl+Q).
// A job of its own is not read: the kernel sends the quit and suspend keys as signals to the
// job and keeps every other key typed for the shell. A program inside another job (a wrapper
// script) reads the keys itself, so that the quit key cannot end the script around it.
termios busy_settings(const termios& saved, bool job_of_its_own);
bool same_settings(const termios& first, const termios& second);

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
// A control character of the settings (VQUIT, VSUSP), nothing where it is disabled.
std::optional<std::uint8_t> control_byte_of(const termios& settings, int which);

}  // namespace topic_export::platform
