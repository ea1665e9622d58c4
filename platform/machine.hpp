#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.hpp"
#include "platform/screen.hpp"

namespace topic_export::platform {

// The processor classes a PC program tells apart: the 8086 class (8086, 8088, 80186), the
// 80286, and the 80386 with every later processor.
enum class ProcessorClass : std::uint8_t { i8086, i80286, i80386 };

// The environment settings that tune hardware access: yes, no, or not set.
struct HardwareSettings {
    std::optional<bool> coprocessor;        // 87
    std::optional<bool> cga_snow_check;     // CGASNOWCHK
    std::optional<bool> hercules;           // HERC
    std::optional<bool> vga;                // VGA
    std::optional<bool> enhanced_keyboard;  // 101KEY
};

struct MachineProfile {
    std::uint8_t dos_major = 5;
    std::uint8_t dos_minor = 0;
    std::uint64_t memory_available = 0;
    ProcessorClass processor = ProcessorClass::i80386;
    HardwareSettings settings;
};

// One environment setting, looked up by its exact name in entries of the form NAME=value or
// NAME value: the first character after the separator, in upper case, Y or T for yes, N or F
// for no; anything else, or nothing, is not set.
std::optional<bool> environment_setting(const char* const* environment, std::string_view name);
HardwareSettings read_hardware_settings(const char* const* environment);
// What a host's probe gives: the memory it can get, the settings of its environment, DOS 5 on
// an 80386.
MachineProfile host_profile(std::uint64_t memory_available, const char* const* environment);

// The display and keyboard the console works on, given back as they were by `restore`.
class ConsoleDevice {
  public:
    virtual ~ConsoleDevice() = default;
    virtual Screen& screen() = 0;
    virtual Keyboard& keyboard() = 0;
    virtual void restore() = 0;
    // A run without a terminal: scripts read its ending from the exit status.
    virtual bool unattended() const { return false; }
    // The keys' input ended while a reply was asked (unattended only).
    virtual bool input_ended() const { return false; }
    // A failure report follows at the cursor.
    virtual void note_failure_report() {}
};

// A console that is one object, screen and keyboard both (a terminal, the Windows console),
// owned by the device.
template <class ScreenAndKeyboard>
class OwnedConsoleDevice : public ConsoleDevice {
  public:
    explicit OwnedConsoleDevice(std::unique_ptr<ScreenAndKeyboard> console)
        : console_(std::move(console)) {}
    Screen& screen() override { return *console_; }
    Keyboard& keyboard() override { return *console_; }
    void restore() override { console_->restore(); }

  protected:
    ScreenAndKeyboard* console() { return console_.get(); }

  private:
    std::unique_ptr<ScreenAndKeyboard> console_;
};

// The machine the program runs on: what start-up probes, the handlers it puts in place, the
// standard streams, the console and the file services.
class Machine {
  public:
    virtual ~Machine() = default;
    virtual MachineProfile probe() = 0;
    virtual void install_handlers() = 0;
    virtual void remove_handlers() = 0;
    virtual void write_standard_output(std::string_view bytes) = 0;
    virtual void write_standard_error(std::string_view bytes) = 0;
    // What went wrong with standard output (a write that failed, an output closed at start), as
    // the host words it; nothing while every write went through.
    virtual std::optional<std::string> standard_output_failure() const { return std::nullopt; }
    // The error of the read that ended standard input, as the host words it; nothing where the
    // input simply ended.
    virtual std::optional<std::string> standard_input_failure() const { return std::nullopt; }
    // The host's name for a signal that requested the end ("SIGTERM").
    virtual std::string signal_name(int signal) const { return "signal " + std::to_string(signal); }
    // Nothing when there is no text screen to work on. A run asked to be unattended gets the
    // standard streams whatever terminal or console exists.
    virtual std::unique_ptr<ConsoleDevice> open_console() = 0;
    void want_unattended_run() { unattended_wanted_ = true; }
    // Enters the folder the program is to start in (--directory); where that fails, the start
    // directory is missing for the run, which reports it at its first step.
    virtual void enter_directory(const std::string& directory) = 0;
    bool unattended_wanted() const { return unattended_wanted_; }
    virtual DosFiles& files() = 0;
    // The keys of a question's answer given on the command line, in the character set the
    // command line comes in (as a replies file's line is read).
    virtual std::unique_ptr<Keyboard> keyboard_of_answer(std::string answer) = 0;
    // A setting of the run's settings file (--settings), taken into the environment as if the
    // program had been started with it.
    virtual void set_environment(const std::string& name, const std::string& value) = 0;
    // The replies come from the file `path` (--replies) in place of standard input; nothing, or
    // why it cannot be read, in the host's words.
    virtual std::optional<std::string> take_replies_from(const std::string& path) = 0;

  private:
    bool unattended_wanted_ = false;
};

// What the usage says of this host (where drives, folders and the character set come from),
// in lines of at most 79 columns each ended by a line feed.
std::string_view host_usage_notes();
// Where the whole documentation is on this host, one line without its line end ({name} stands
// for the program's name).
std::string_view host_documentation();
// Whether "/?" asks for the usage, as the host's own programs take it.
bool slash_question_asks_for_help();

// This host: its terminal or console, its file system, and its own signals (POSIX signals, or
// Windows' console control) for the break and the processor's faults. One for the process.
Machine& host_machine();

}  // namespace topic_export::platform
