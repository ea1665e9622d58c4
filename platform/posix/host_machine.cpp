#include "platform/machine.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "platform/break_request.hpp"
#include "platform/posix/break_wakeup.hpp"
#include "platform/posix/dumb_terminal.hpp"
#include "platform/posix/host_files.hpp"
#include "platform/posix/locale_charset.hpp"
#include "platform/posix/posix_io.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/posix/terminfo.hpp"
#include "platform/unattended.hpp"

extern char** environ;

namespace topic_export::platform {
namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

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
    request_end(signal);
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

// What the host program takes beyond what it holds when memory is checked: the growth of its
// heap, the terminal's buffers and the character-set tables. The check counts it as used, so
// that a process that passes the check can also run to its end.
constexpr std::uint64_t host_overhead = 1024 * 1024;

std::uint64_t soft_limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unlimited;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// The memory check runs before anything is allocated, so the files it reads go into buffers
// on the stack: a process at the edge of its limit is refused instead of failing to allocate.
// A field of a /proc file in kB ("VmSize:    5772 kB"), or nothing where the host has none.
std::optional<std::uint64_t> proc_kilobytes(const char* file, std::string_view field) {
    std::array<char, 4096> buffer{};
    const std::string_view text(buffer.data(), read_file_into(file, buffer));
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(field)) continue;
        line.remove_prefix(field.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        std::uint64_t kilobytes = 0;
        const auto [stop, error] =
            std::from_chars(line.data(), line.data() + line.size(), kilobytes);
        if (error != std::errc() || stop == line.data()) return std::nullopt;
        return kilobytes * 1024;
    }
    return std::nullopt;
}

std::uint64_t less_room(std::uint64_t limit, std::optional<std::uint64_t> used) {
    if (limit == unlimited) return unlimited;
    const std::uint64_t taken = used.value_or(0) + host_overhead;
    return limit > taken ? limit - taken : 0;
}

// The largest block the process could grow to: what its address-space and data limits leave
// of them, and what memory the system has available.
std::uint64_t memory_the_process_can_get() {
    std::uint64_t room = std::min(
        less_room(soft_limit(RLIMIT_AS), proc_kilobytes("/proc/self/status", "VmSize:")),
        less_room(soft_limit(RLIMIT_DATA), proc_kilobytes("/proc/self/status", "VmData:")));
    auto available = proc_kilobytes("/proc/meminfo", "MemAvailable:");
#ifdef _SC_AVPHYS_PAGES
    if (!available) {
        const long pages = sysconf(_SC_AVPHYS_PAGES);
        const long page_size = sysconf(_SC_PAGESIZE);
        if (pages > 0 && page_size > 0) {
            available = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
        }
    }
#endif
    if (available) room = std::min(room, *available);
    return room;
}

class TerminalDevice final : public ConsoleDevice {
  public:
    explicit TerminalDevice(std::unique_ptr<Terminal> terminal) : terminal_(std::move(terminal)) {}
    Screen& screen() override { return *terminal_; }
    Keyboard& keyboard() override { return *terminal_; }
    void restore() override { terminal_->restore(); }

  private:
    std::unique_ptr<Terminal> terminal_;
};

// Whether a standard descriptor is open.
bool is_open(int fd) {
    return fcntl(fd, F_GETFD) >= 0;
}

// A closed standard descriptor is held on /dev/null, so that no descriptor the program opens
// takes its number (and is then taken for standard input or output). Gives whether it was open.
bool hold_standard_descriptor(int fd) {
    if (is_open(fd)) return true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
        dup2(null, fd);
        ::close(null);
    }
    return false;
}

// Standard output, checked to the end: the first write that fails is kept, and nothing more is
// tried after it.
class StandardOutput {
  public:
    explicit StandardOutput(bool open) : failure_(open ? 0 : EBADF) {}
    void write(std::string_view bytes) {
        if (failure_ == 0) failure_ = write_all(STDOUT_FILENO, bytes);
    }
    std::optional<std::string> failure() const {
        if (failure_ == 0) return std::nullopt;
        return std::string(std::strerror(failure_));
    }

  private:
    int failure_;
};

// The error of the read that ended standard input, or 0 where it simply ended.
int standard_input_error = 0;

// Standard input for a run without a terminal: waits for more, or for a break request. A
// seekable input is read a byte at a time, so that what the replies leave stays in place for
// whoever reads it next.
std::optional<std::string> read_unattended() {
    static const bool seekable = lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
    if (!wait_ready(STDIN_FILENO, POLLIN)) return std::nullopt;
    char chunk[4096];
    const ssize_t got = ::read(STDIN_FILENO, chunk, seekable ? 1 : sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return std::nullopt;
    if (got < 0) standard_input_error = errno;
    if (got <= 0) return std::string();  // the end of the input, or an input that failed
    return std::string(chunk, static_cast<std::size_t>(got));
}

class HostMachine final : public Machine {
  public:
    // Nothing is allocated before the memory check: the file services come at their first use.
    // Which standard descriptors are open is taken before the program's own descriptors could
    // take their numbers. A closed standard input reads as an input at its end.
    HostMachine()
        : standard_input_open_(hold_standard_descriptor(STDIN_FILENO)),
          standard_output_open_(hold_standard_descriptor(STDOUT_FILENO)),
          standard_error_open_(hold_standard_descriptor(STDERR_FILENO)),
          output_(standard_output_open_) {}

    MachineProfile probe() override { return host_profile(memory_the_process_can_get(), environ); }

    void install_handlers() override {
        break_wakeup_fd();  // the wakeup exists before the first signal can come
        saved_count_ = 0;
        // Held in place: nothing is allocated before the memory check.
        auto keep = [&](int signal, void (*handler)(int), int flags) {
            SavedAction& saved = saved_.at(saved_count_++);
            saved.signal = signal;
            install(signal, handler, flags, &saved.action);
        };
        // A request to end or to stop that was ignored when the program started was ignored on
        // purpose (nohup, trap '', the background jobs of a shell without job control).
        auto keep_unless_ignored = [&](int signal, void (*handler)(int), int flags) {
            struct sigaction now {};
            if (sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) return;
            keep(signal, handler, flags);
        };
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

    void remove_handlers() override {
        if (!installed_) return;
        for (std::size_t index = 0; index < saved_count_; ++index) {
            sigaction(saved_[index].signal, &saved_[index].action, nullptr);
        }
        installed_ = false;
    }

    void write_standard_output(std::string_view bytes) override { output_.write(bytes); }
    void write_standard_error(std::string_view bytes) override {
        if (standard_error_open_) write_all(STDERR_FILENO, bytes);
    }
    std::optional<std::string> standard_output_failure() const override {
        return output_.failure();
    }
    std::optional<std::string> standard_input_failure() const override {
        if (standard_input_error == 0) return std::nullopt;
        return std::string(std::strerror(standard_input_error));
    }
    std::string signal_name(int signal) const override {
        for (const auto& named : end_signals) {
            if (named.number == signal) return named.name;
        }
        return "signal " + std::to_string(signal);
    }

    std::unique_ptr<ConsoleDevice> open_console() override {
        if (!unattended_wanted() && !terminal_places_cursor(std::getenv("TERM"))) {
            if (auto dumb = open_dumb_terminal()) return dumb;
        }
        if (!unattended_wanted()) {
            if (auto terminal = Terminal::open()) {
                return std::make_unique<TerminalDevice>(std::move(terminal));
            }
        }
        // No controlling terminal: the run is unattended, on standard input and output, when
        // there is a standard output to show the screen on.
        if (!standard_output_open_) return nullptr;
        return std::make_unique<UnattendedDevice>(
            charset_of_locale(CharsetUse::transcript),
            [this](std::string_view bytes) { output_.write(bytes); }, read_unattended,
            locale_is_ascii());
    }

    DosFiles& files() override {
        if (!files_) files_.emplace(DriveMap::from_environment());
        return *files_;
    }

  private:
    [[maybe_unused]] bool standard_input_open_;
    bool standard_output_open_;
    bool standard_error_open_;
    StandardOutput output_;
    std::optional<HostDosFiles> files_;
    bool installed_ = false;
    struct SavedAction {
        int signal;
        struct sigaction action;
    };
    std::array<SavedAction, 32> saved_{};
    std::size_t saved_count_ = 0;
};

}  // namespace

std::string_view host_usage_notes() {
    return R"(Environment:
  TOPIC_EXPORT_DRIVE_C=DIR   the host directory that drive C: stands for (D
                             to Z likewise); a drive without one stands for /
  LC_ALL, LC_CTYPE, LANG     the character set of the terminal, the replies
                             and the output
)";
}

bool slash_question_asks_for_help() {
    return false;  // "/?" is a path here
}

Machine& host_machine() {
    static HostMachine machine;  // static storage: taking it allocates nothing
    return machine;
}

}  // namespace topic_export::platform
