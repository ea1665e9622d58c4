#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>

namespace topic_export::platform {

// How the program's output reaches the terminal: as cells it places itself, or, on a terminal
// that cannot place its cursor, as lines whose line feeds the terminal's own output handling
// ends.
enum class OutputKind : std::uint8_t { cells, lines };

// The terminal's settings while a reply is read: raw, no echo, no signals from keys.
termios raw_settings(termios settings, OutputKind output = OutputKind::cells);
// While busy the terminal's own flow control pauses and resumes the output (Ctrl+S, Ctrl+Q).
// A job of its own is not read: the kernel sends the quit and suspend keys as signals to the
// job and keeps every other key typed for the shell. A program inside another job (a wrapper
// script) reads the keys itself, so that the quit key cannot end the script around it.
termios busy_settings(const termios& saved, bool job_of_its_own,
                      OutputKind output = OutputKind::cells);
bool same_settings(const termios& first, const termios& second);

// A control character of the settings (VQUIT, VSUSP), nothing where it is disabled.
std::optional<std::uint8_t> control_byte_of(const termios& settings, int which);

}  // namespace topic_export::platform
