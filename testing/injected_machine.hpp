#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "platform/unattended.hpp"
#include "testing/memory_console.hpp"
#include "testing/memory_dos_files.hpp"
#include "testing/typed_keys.hpp"

namespace topic_export::testing {

// A machine whose probe the test decides, with a memory screen and scripted keys for its
// console, and a drive in memory for its files unless the test gives others (this host's own);
// it notes what the program does with it. It holds on every host.
class InjectedMachine final : public platform::Machine {
  public:
    explicit InjectedMachine(platform::MachineProfile profile,
                             testing::MemoryScreen* screen = nullptr,
                             std::vector<platform::Key> keys = {});

    platform::MachineProfile probe() override { return profile_; }
    void install_handlers() override { ++handlers_installed; }
    void remove_handlers() override { ++handlers_removed; }
    void write_standard_output(std::string_view bytes) override { standard_output += bytes; }
    void write_standard_error(std::string_view bytes) override { standard_error += bytes; }
    std::unique_ptr<platform::ConsoleDevice> open_console() override;
    platform::DosFiles& files() override { return files_ ? *files_ : memory_files_; }
    // An answer's bytes are the code page 437 bytes they are.
    std::unique_ptr<platform::Keyboard> keyboard_of_answer(std::string answer) override {
        return platform::keyboard_of_answer(std::move(answer), nullptr, false);
    }
    void set_environment(const std::string& name, const std::string& value) override {
        environment[name] = value;
    }
    std::optional<std::string> take_replies_from(const std::string& path) override {
        replies_file = path;
        return std::nullopt;
    }
    std::map<std::string, std::string> environment;
    std::optional<std::string> replies_file;

    MemoryDosFiles& memory_files() { return memory_files_; }
    // The file services the program gets instead of the drive in memory.
    void use_files(platform::DosFiles& files) { files_ = &files; }
    void enter_directory(const std::string& directory) override { entered_directory = directory; }
    void own_files(std::unique_ptr<platform::DosFiles> files) {
        owned_files_ = std::move(files);
        files_ = owned_files_.get();
    }

    std::function<void()> on_open_console;
    bool console_restored = false;
    std::string standard_output;
    std::string standard_error;
    std::optional<std::string> entered_directory;
    int handlers_installed = 0;
    int handlers_removed = 0;
    int consoles_opened = 0;

  private:
    platform::MachineProfile profile_;
    testing::MemoryScreen* screen_;
    std::vector<platform::Key> keys_;
    MemoryDosFiles memory_files_;
    std::unique_ptr<platform::DosFiles> owned_files_;
    platform::DosFiles* files_ = nullptr;
};

// A machine that every deliverable accepts.
platform::MachineProfile accepted_machine();

}  // namespace topic_export::testing
