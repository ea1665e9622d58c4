#pragma once

#include <signal.h>

#include <array>
#include <cstddef>
#include <string>

namespace topic_export::platform {

// The process's signals while the program runs: a request to end ends it as the break does
// (unless it was ignored at the start, on purpose), a fault gives the terminal back before its
// default action, the suspend key stops the job with the terminal given back, a continue or a
// resize is noted. Nothing is allocated: the handlers are installed before the memory check.
class SignalHandlers {
  public:
    void install();
    // The actions the process had before, back in place; a request to end that comes after
    // this, while the process exits, is held back (the process has ended as it should).
    void remove();

  private:
    struct SavedAction {
        int signal;
        struct sigaction action;
    };
    void keep(int signal, void (*handler)(int), int flags);
    void keep_unless_ignored(int signal, void (*handler)(int), int flags);

    std::array<SavedAction, 32> saved_{};
    std::size_t saved_count_ = 0;
    bool installed_ = false;
};

// A request to end by its name ("SIGTERM"), or "signal N".
std::string signal_name(int signal);

}  // namespace topic_export::platform
