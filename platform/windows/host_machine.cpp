#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine.hpp"
#include "platform/unattended.hpp"
#include "platform/windows/code_page_charset.hpp"
#include "platform/windows/console.hpp"
#include "platform/windows/host_files.hpp"
#include "platform/windows/memory.hpp"
#include "platform/windows/signals.hpp"
#include "platform/windows/standard_streams.hpp"

namespace topic_export::platform {
namespace {

// The console, which a fault gives back while the device stands.
class ConsoleDeviceOfWindows final : public OwnedConsoleDevice<WindowsConsole> {
  public:
    explicit ConsoleDeviceOfWindows(std::unique_ptr<WindowsConsole> console)
        : OwnedConsoleDevice(std::move(console)) {
        note_console_in_use(this->console());
    }
    ~ConsoleDeviceOfWindows() override { note_console_in_use(nullptr); }
};

class WindowsMachine final : public Machine {
  public:
    MachineProfile probe() override { return host_profile(memory_the_process_can_get(), _environ); }

    void install_handlers() override { signals_.install(); }
    void remove_handlers() override { signals_.remove(); }

    void write_standard_output(std::string_view bytes) override { output_.write(bytes); }
    // The error that write_handle returns is dropped here: a lost message on standard error leaves
    // standard_output_failure as it was.
    void write_standard_error(std::string_view bytes) override {
        write_handle(STD_ERROR_HANDLE, bytes);
    }
    std::string signal_name(int signal) const override { return control_event_name(signal); }
    std::optional<std::string> standard_output_failure() const override {
        return output_.failure();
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
        // Into a console the transcript is UTF-8, which the console shows in its own
        // characters; into a file or a pipe it is in the ANSI code page.
        const bool console = is_console(STD_OUTPUT_HANDLE);
        // Set before the device exists, so its first bytes are already converted rightly.
        // write_handle converts by this page for a console; to a file or pipe the bytes pass
        // unconverted, which is why the charset below must already produce the ANSI code page.
        output_.use_code_page(console ? CP_UTF8 : CP_ACP);
        // The writer keeps `this`, so the device must not outlive the machine. It goes through
        // output_, where writes after the first error are dropped.
        return std::make_unique<UnattendedDevice>(
            console ? std::make_unique<Charset>() : charset_of_code_page(GetACP()),
            [this](std::string_view bytes) { output_.write(bytes); }, read_unattended, false, true,
            charset_of_code_page(GetACP()));
    }

    void set_environment(const std::string& name, const std::string& value) override {
        _putenv_s(name.c_str(), value.c_str());  // the C runtime's and the process's
    }

    std::optional<std::string> take_replies_from(const std::string& path) override {
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return message_of(GetLastError());
        SetStdHandle(STD_INPUT_HANDLE, file);
        return std::nullopt;
    }

    // The command line comes in the ANSI code page, as the A calls take it.
    std::unique_ptr<Keyboard> keyboard_of_answer(std::string answer) override {
        return platform::keyboard_of_answer(std::move(answer), charset_of_code_page(GetACP()),
                                            false);
    }

    void enter_directory(const std::string& directory) override {
        // The command line comes in the ANSI code page, as the A call takes it.
        // A folder that cannot be entered, whatever the cause (missing, a missing drive, a file,
        // an empty name), is a path that is not found, as on the other hosts: 76 at the start.
        if (!SetCurrentDirectoryA(directory.c_str())) lost_directory_error_ = ERROR_PATH_NOT_FOUND;
    }

    DosFiles& files() override {
        if (!files_) {
            files_.emplace();
            files_->lose_working_directory(lost_directory_error_);  // 0: nothing lost
        }
        return *files_;
    }

  private:
    std::optional<WindowsDosFiles> files_;
    DWORD lost_directory_error_ = 0;
    SignalHandlers signals_;
    StandardOutput output_;
};

}  // namespace

std::string_view host_usage_notes() {
    return R"(Drives and folders are Windows' own: C:\MORQ is C:\MORQ, and the listings go
into the current folder. A replies file is read as UTF-8 where it is valid
UTF-8 (Notepad's default) or has a byte-order mark (UTF-8, UTF-16), otherwise
in the ANSI code page. The unattended transcript is in the console's own
characters, or in the ANSI code page with CR LF line ends in a file or pipe.
A scheduled task (Task Scheduler, schtasks) always has a console: give it
--unattended and the replies from a file (< replies.txt).
)";
}

std::string_view host_documentation() {
    return "See README.md beside the program.";
}

bool slash_question_asks_for_help() {
    return true;
}

// Constructed at the first call and shared by later callers, so an output error kept in it lasts
// for the rest of the run.
Machine& host_machine() {
    static WindowsMachine machine;
    return machine;
}

}  // namespace topic_export::platform
