#include "platform/posix/signals/handlers.hpp"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/break_request.hpp"
#include "platform/posix/signals/job_control.hpp"
#include "platform/posix/signals/state.hpp"

namespace topic_export::platform {
namespace {

struct NamedSignal {
    int number;
    const char* name;
};

// Requests to end: every catchable signal whose default action ends the process ends it as
// the break does (the terminal's quit key among them, while the program is busy).
constexpr NamedSignal end_signals[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"},     {SIGHUP, "SIGHUP"},   {SIGQUIT, "SIGQUIT"},
    {SIGPIPE, "SIGPIPE"},     {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
    {SIGXCPU, "SIGXCPU"},     {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
#ifdef SIGPOLL
    {SIGPOLL, "SIGPOLL"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
};
// Faults: the terminal is given back, then the default action (a core dump) is taken.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

void on_end_signal(int signal) {
    const int saved_errno = errno;  // the wakeup's write may change it under the flow
    request_end(signal);
    errno = saved_errno;
}

void on_fault_signal(int signal) {
    restore_terminal_in_emergency();
    raise(signal);  // the handler was reset to the default on entry
}

// A divide error, overflow or coprocessor fault: nothing in the program raises one, but if one
// came the terminal must still be given back.
void on_processor_fault(int) {
    restore_terminal_in_emergency();
    _exit(0);
}

void install(int signal, void (*handler)(int), int flags, struct sigaction* saved) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, saved);
}

// The suspend key or SIGTSTP: the terminal is given back exactly and the process stops; when
// it continues, it takes the terminal again and the question or the export goes on.
void on_suspend(int) {
    const int saved_errno = errno;
    restore_terminal_in_emergency();
    install(SIGTSTP, SIG_DFL, 0, nullptr);
    sigset_t stop{};
    sigset_t before{};
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, &before);
    raise(SIGTSTP);  // stops here until continued
    sigprocmask(SIG_SETMASK, &before, nullptr);
    install(SIGTSTP, on_suspend, 0, nullptr);
    take_terminal_again();
    errno = saved_errno;
}

// Continued after a stop that was not the program's own (SIGSTOP).
void on_continue(int) {
    const int saved_errno = errno;
    take_terminal_again();
    errno = saved_errno;
}

void on_resize(int) {
    note_display_changed();
}

}  // namespace

void SignalHandlers::keep(int signal, void (*handler)(int), int flags) {
    SavedAction& saved = saved_.at(saved_count_++);
    saved.signal = signal;
    platform::install(signal, handler, flags, &saved.action);
}

// A request to end or to stop that was ignored when the program started was ignored on
// purpose (nohup, trap '', the background jobs of a shell without job control).
void SignalHandlers::keep_unless_ignored(int signal, void (*handler)(int), int flags) {
    if (signal_ignored(signal)) return;
    keep(signal, handler, flags);
}

void SignalHandlers::install() {
    make_break_wakeup();  // the wakeup exists before the first signal can come
    saved_count_ = 0;
    for (const auto& signal : end_signals) keep_unless_ignored(signal.number, on_end_signal, 0);
    constexpr int reset_and_again = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    for (const int signal : fault_signals) keep(signal, on_fault_signal, reset_and_again);
    keep(SIGFPE, on_processor_fault, 0);
    keep_unless_ignored(SIGTSTP, on_suspend, 0);
    keep(SIGCONT, on_continue, SA_RESTART);
    keep(SIGWINCH, on_resize, SA_RESTART);
    // A write beyond the file-size limit is a full disk: the write comes back short.
    keep(SIGXFSZ, SIG_IGN, 0);
    installed_ = true;
}

void SignalHandlers::remove() {
    if (!installed_) return;
    // The run has ended: a request to end that comes now, while the process exits, must not
    // end it by the default action instead (its status would tell a failure).
    sigset_t ending{};
    sigemptyset(&ending);
    for (const auto& signal : end_signals) sigaddset(&ending, signal.number);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    for (std::size_t index = 0; index < saved_count_; ++index) {
        sigaction(saved_[index].signal, &saved_[index].action, nullptr);
    }
    installed_ = false;
}

std::string signal_name(int signal) {
    for (const auto& named : end_signals) {
        if (named.number == signal) return named.name;
    }
    return "signal " + std::to_string(signal);
}

}  // namespace topic_export::platform
