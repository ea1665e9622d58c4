#include "platform/machine.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/posix/descriptor_link.hpp"
#include "platform/posix/host_files.hpp"
#include "platform/posix/locale_charset.hpp"
#include "platform/posix/memory_linux.hpp"
#include "platform/posix/signals/handlers.hpp"
#include "platform/posix/standard_streams.hpp"
#include "platform/posix/terminal/device.hpp"
#include "platform/unattended.hpp"

extern char** environ;

namespace topic_export::platform {
namespace {

// A line's priority as the journal reads it at the line's start: err.
constexpr std::string_view failure_priority = "<3>";

class PosixMachine final : public Machine {
  public:
    // Nothing is allocated before the memory check: the file services come at their first use.
    // Which standard descriptors are open is taken before the program's own descriptors could
    // take their numbers. A closed standard input reads as an input at its end.
    PosixMachine() : standard_(hold_standard_descriptors()), output_(standard_.output_open) {}

    MachineProfile probe() override { return host_profile(memory_the_process_can_get(), environ); }

    void install_handlers() override { signals_.install(); }
    void remove_handlers() override { signals_.remove(); }

    void write_standard_output(std::string_view bytes) override { output_.write(bytes); }
    void write_standard_error(std::string_view bytes) override {
        if (!standard_.error_open) return;
        // Every line here tells why a run did not end well: err, where the journal takes it.
        if (is_journal_stream(STDERR_FILENO)) {
            std::string lines;
            for (std::size_t at = 0; at < bytes.size();) {
                const std::size_t end = std::min(bytes.find('\n', at), bytes.size() - 1) + 1;
                lines += failure_priority;
                lines += bytes.substr(at, end - at);
                at = end;
            }
            DescriptorLink(STDERR_FILENO).write_all(lines);
            return;
        }
        DescriptorLink(STDERR_FILENO).write_all(bytes);
    }
    std::optional<std::string> standard_output_failure() const override {
        return output_.failure();
    }
    std::optional<std::string> standard_input_failure() const override {
        return platform::standard_input_failure();
    }
    std::string signal_name(int signal) const override { return platform::signal_name(signal); }

    std::unique_ptr<ConsoleDevice> open_console() override {
        if (!unattended_wanted()) {
            if (auto terminal = open_terminal_console()) return terminal;
        }
        // No terminal at all: the run is unattended, on standard input and output, when
        // there is a standard output to show the screen on.
        if (!standard_.output_open) return nullptr;
        auto device = std::make_unique<UnattendedDevice>(
            charset_of_locale(CharsetUse::transcript),
            [this](std::string_view bytes) { output_.write(bytes); }, read_unattended,
            locale_is_ascii());
        if (is_journal_stream(STDOUT_FILENO)) {
            device->set_failure_prefix(std::string(failure_priority));
        }
        return device;
    }

    void enter_directory(const std::string& directory) override {
        if (chdir(directory.c_str()) != 0) lost_directory_error_ = errno;
    }

    void set_environment(const std::string& name, const std::string& value) override {
        setenv(name.c_str(), value.c_str(), 1);
    }

    std::optional<std::string> take_replies_from(const std::string& path) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return std::string(std::strerror(errno));
        if (fd != STDIN_FILENO) {
            dup2(fd, STDIN_FILENO);
            ::close(fd);
        }
        return std::nullopt;
    }

    // The command line is in the locale's character set, as the replies on standard input are.
    std::unique_ptr<Keyboard> keyboard_of_answer(std::string answer) override {
        return platform::keyboard_of_answer(
            std::move(answer),
            locale_is_ascii() ? nullptr : charset_of_locale(CharsetUse::transcript), false);
    }

    DosFiles& files() override {
        if (!files_) {
            files_.emplace(DriveMap::from_environment());
            files_->lose_working_directory(lost_directory_error_);  // 0: nothing lost
        }
        return *files_;
    }

  private:
    StandardDescriptors standard_;
    StandardOutput output_;
    std::optional<PosixDosFiles> files_;
    int lost_directory_error_ = 0;
    SignalHandlers signals_;
};

}  // namespace

std::string_view host_usage_notes() {
    return R"(Environment:
  TOPIC_EXPORT_DRIVE_C=DIR   the host directory that drive C: stands for (A
                             to Z likewise); a drive without one stands for /
  LC_ALL, LC_CTYPE, LANG     the character set of the terminal, the replies
                             and the output
)";
}

std::string_view host_documentation() {
    return "See {name}(1).";
}

bool slash_question_asks_for_help() {
    return false;  // "/?" is a path here
}

Machine& host_machine() {
    static PosixMachine machine;  // static storage: taking it allocates nothing
    return machine;
}

}  // namespace topic_export::platform
