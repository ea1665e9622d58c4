#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/break_request.hpp"
#include "platform/machine.hpp"
#include "platform/unattended.hpp"
#include "platform/windows/break_wakeup.hpp"
#include "platform/windows/code_page_charset.hpp"
#include "platform/windows/console.hpp"
#include "platform/windows/host_files.hpp"

namespace topic_export::platform {
namespace {

// What the host program takes beyond what it holds when memory is checked, counted as used.
constexpr std::uint64_t host_overhead = 1024 * 1024;
// How long the console may wait, when it closes or the session ends, for the program to give
// it back; Windows ends the process when the handler returns.
constexpr DWORD close_patience_ms = 4000;

HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
WindowsConsole* console_in_use = nullptr;

// Ctrl+Break, Ctrl+C sent from outside, the console window closing, log-off and shutdown: each
// ends the program as the break does.
BOOL WINAPI on_console_control(DWORD event) {
    request_end();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        WaitForSingleObject(finished, close_patience_ms);
    }
    return TRUE;
}

// A fault: the console is given back, then Windows takes its own action.
LONG WINAPI on_fault(EXCEPTION_POINTERS*) {
    if (console_in_use != nullptr) console_in_use->restore();
    return EXCEPTION_CONTINUE_SEARCH;
}

// The least of what the system has available and what the job lets the process commit.
std::uint64_t memory_the_process_can_get() {
    std::uint64_t room = std::numeric_limits<std::uint64_t>::max();
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        // What may still be committed, and the address space left.
        room = std::min<std::uint64_t>(status.ullAvailPageFile, status.ullAvailVirtual);
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                  nullptr)) {
        const DWORD limits = job.BasicLimitInformation.LimitFlags;
        if (limits & JOB_OBJECT_LIMIT_PROCESS_MEMORY) {
            room = std::min<std::uint64_t>(room, job.ProcessMemoryLimit);
        }
        if (limits & JOB_OBJECT_LIMIT_JOB_MEMORY) {
            room = std::min<std::uint64_t>(room, job.JobMemoryLimit);
        }
    }
    return room > host_overhead ? room - host_overhead : 0;
}

void write_handle(DWORD which, std::string_view bytes) {
    const HANDLE handle = GetStdHandle(which);
    while (!bytes.empty() && handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

// Standard input for a run without a console. A pipe is looked at until it has bytes, so that
// a break request ends the wait; a pipe that cannot be looked at (Wine's pipes from Unix) and
// a file are read at once.
std::optional<std::string> read_unattended() {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return std::string();
    if (GetFileType(input) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
            // The writer closed it: the end of the input.
            if (GetLastError() == ERROR_BROKEN_PIPE) return std::string();
        } else if (available == 0) {
            WaitForSingleObject(break_wakeup_event(), 10);
            return std::nullopt;
        }
    }
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(input, chunk, sizeof chunk, &got, nullptr) || got == 0) return std::string();
    return std::string(chunk, got);
}

class ConsoleDeviceOfWindows final : public ConsoleDevice {
  public:
    explicit ConsoleDeviceOfWindows(std::unique_ptr<WindowsConsole> console)
        : console_(std::move(console)) {
        console_in_use = console_.get();
    }
    ~ConsoleDeviceOfWindows() override { console_in_use = nullptr; }
    Screen& screen() override { return *console_; }
    Keyboard& keyboard() override { return *console_; }
    void restore() override { console_->restore(); }

  private:
    std::unique_ptr<WindowsConsole> console_;
};

class HostMachine final : public Machine {
  public:
    MachineProfile probe() override { return host_profile(memory_the_process_can_get(), _environ); }

    void install_handlers() override {
        ResetEvent(finished);
        SetConsoleCtrlHandler(on_console_control, TRUE);
        previous_filter_ = SetUnhandledExceptionFilter(on_fault);
        installed_ = true;
    }

    void remove_handlers() override {
        if (!installed_) return;
        SetConsoleCtrlHandler(on_console_control, FALSE);
        SetUnhandledExceptionFilter(previous_filter_);
        SetEvent(finished);  // a closing console may go on
        installed_ = false;
    }

    void write_standard_output(std::string_view bytes) override {
        write_handle(STD_OUTPUT_HANDLE, bytes);
    }
    void write_standard_error(std::string_view bytes) override {
        write_handle(STD_ERROR_HANDLE, bytes);
    }

    std::unique_ptr<ConsoleDevice> open_console() override {
        if (!unattended_wanted()) {
            if (auto console = WindowsConsole::open()) {
                return std::make_unique<ConsoleDeviceOfWindows>(std::move(console));
            }
        }
        // No console: the run is unattended, on standard input and output, when there is a
        // standard output to show the screen on.
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        if (output == nullptr || output == INVALID_HANDLE_VALUE) return nullptr;
        return std::make_unique<UnattendedDevice>(
            charset_of_code_page(GetACP()),
            [](std::string_view bytes) { write_handle(STD_OUTPUT_HANDLE, bytes); },
            read_unattended);
    }

    DosFiles& files() override {
        if (!files_) files_.emplace();
        return *files_;
    }

  private:
    std::optional<WindowsDosFiles> files_;
    LPTOP_LEVEL_EXCEPTION_FILTER previous_filter_ = nullptr;
    bool installed_ = false;
};

}  // namespace

std::string_view host_usage_notes() {
    return R"(Drives and folders are Windows' own: C:\MORQ is C:\MORQ, and the listings go
into the current folder. The replies and the unattended transcript are in the
ANSI code page. A scheduled task (Task Scheduler, schtasks) always has a
console: give it --unattended and the replies from a file (< replies.txt).
)";
}

bool slash_question_asks_for_help() {
    return true;
}

Machine& host_machine() {
    static HostMachine machine;
    return machine;
}

}  // namespace topic_export::platform
