#include "testing/injected_machine.hpp"

namespace topic_export::testing {
namespace {

// A console on a memory screen; giving it back is noted.
class MemoryConsole final : public platform::ConsoleDevice {
  public:
    MemoryConsole(platform::MemoryScreen& screen, std::vector<platform::Key> keys, bool& restored)
        : screen_(screen), keyboard_(std::move(keys)), restored_(restored) {}
    platform::Screen& screen() override { return screen_; }
    platform::Keyboard& keyboard() override { return keyboard_; }
    void restore() override { restored_ = true; }

  private:
    platform::MemoryScreen& screen_;
    platform::ScriptedKeyboard keyboard_;
    bool& restored_;
};

}  // namespace

InjectedMachine::InjectedMachine(platform::MachineProfile profile, platform::MemoryScreen* screen,
                                 std::vector<platform::Key> keys)
    : profile_(profile), screen_(screen), keys_(std::move(keys)), host_files_({}) {}

std::unique_ptr<platform::ConsoleDevice> InjectedMachine::open_console() {
    ++consoles_opened;
    if (on_open_console) on_open_console();
    if (screen_ == nullptr) return nullptr;
    return std::make_unique<MemoryConsole>(*screen_, keys_, console_restored);
}

platform::MachineProfile accepted_machine() {
    platform::MachineProfile profile;
    profile.memory_available = 640'000;
    return profile;
}

}  // namespace topic_export::testing
