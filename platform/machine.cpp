#include "platform/machine.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "platform/break_request.hpp"
#include "platform/host_files.hpp"
#include "platform/posix_io.hpp"
#include "platform/terminal.hpp"

extern char** environ;

namespace topic_export::platform {
namespace {

constexpr std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max();

// The signals that stand for the operator's Ctrl+Break: the terminal's quit key arrives as a
// byte, and these come from outside.
constexpr std::array<int, 4> break_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_break_signal(int) {
    request_break();
}

// A divide error, overflow or coprocessor fault: nothing in the program raises one, but if one
// came the terminal must still be given back.
void on_processor_fault(int) {
    restore_terminal_in_emergency();
    _exit(0);
}

std::uint64_t soft_limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unlimited;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// A field of /proc in kB, or nothing where the host has no such file.
std::optional<std::uint64_t> proc_kilobytes(const char* file, std::string_view field) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(field)) {
            return std::stoull(line.substr(field.size())) * 1024;
        }
    }
    return std::nullopt;
}

std::uint64_t less_room(std::uint64_t limit, std::optional<std::uint64_t> used) {
    if (limit == unlimited) return unlimited;
    const std::uint64_t taken = used.value_or(0);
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

class HostMachine final : public Machine {
  public:
    HostMachine() : files_(DriveMap::from_environment()) {}

    MachineProfile probe() override {
        MachineProfile profile;
        profile.memory_available = memory_the_process_can_get();
        profile.settings = read_hardware_settings(environ);
        return profile;
    }

    void install_handlers() override {
        break_wakeup_fd();  // the wakeup exists before the first signal can come
        struct sigaction on_break {};
        on_break.sa_handler = on_break_signal;
        sigemptyset(&on_break.sa_mask);
        for (std::size_t index = 0; index < break_signals.size(); ++index) {
            sigaction(break_signals[index], &on_break, &saved_break_[index]);
        }
        struct sigaction on_fault {};
        on_fault.sa_handler = on_processor_fault;
        sigemptyset(&on_fault.sa_mask);
        sigaction(SIGFPE, &on_fault, &saved_fault_);
        // A write beyond the file-size limit is a full disk: the write comes back short.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &saved_file_size_);
        installed_ = true;
    }

    void remove_handlers() override {
        if (!installed_) return;
        for (std::size_t index = 0; index < break_signals.size(); ++index) {
            sigaction(break_signals[index], &saved_break_[index], nullptr);
        }
        sigaction(SIGFPE, &saved_fault_, nullptr);
        sigaction(SIGXFSZ, &saved_file_size_, nullptr);
        installed_ = false;
    }

    void write_standard_output(std::string_view bytes) override { write_all(STDOUT_FILENO, bytes); }
    void write_standard_error(std::string_view bytes) override { write_all(STDERR_FILENO, bytes); }

    std::unique_ptr<ConsoleDevice> open_console() override {
        auto terminal = Terminal::open();
        if (!terminal) return nullptr;
        return std::make_unique<TerminalDevice>(std::move(terminal));
    }

    DosFiles& files() override { return files_; }

  private:
    HostDosFiles files_;
    bool installed_ = false;
    std::array<struct sigaction, break_signals.size()> saved_break_{};
    struct sigaction saved_fault_ {};
    struct sigaction saved_file_size_ {};
};

}  // namespace

std::optional<bool> environment_setting(const char* const* environment, std::string_view name) {
    if (environment == nullptr) return std::nullopt;
    for (const char* const* entry = environment; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with(name) || text.size() <= name.size()) continue;
        const char separator = text[name.size()];
        if (separator != '=' && separator != ' ') continue;
        if (text.size() == name.size() + 1) return std::nullopt;
        switch (text[name.size() + 1]) {
            case 'Y':
            case 'y':
            case 'T':
            case 't':
                return true;
            case 'N':
            case 'n':
            case 'F':
            case 'f':
                return false;
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

HardwareSettings read_hardware_settings(const char* const* environment) {
    return HardwareSettings{
        environment_setting(environment, "87"),     environment_setting(environment, "CGASNOWCHK"),
        environment_setting(environment, "HERC"),   environment_setting(environment, "VGA"),
        environment_setting(environment, "101KEY"),
    };
}

std::unique_ptr<Machine> host_machine() {
    return std::make_unique<HostMachine>();
}

}  // namespace topic_export::platform
