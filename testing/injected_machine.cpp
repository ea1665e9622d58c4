/*
 * Opens the scripted console for a machine whose probe result the test sets, and notes each
 * opening. Without a screen the opening fails, which lets a test see how the program copes.
 */
#include "testing/injected_machine.hpp"

namespace topic_export::testing {

InjectedMachine::InjectedMachine(platform::MachineProfile profile, testing::MemoryScreen* screen,
                                 std::vector<platform::Key> keys)
    : profile_(profile), screen_(screen), keys_(std::move(keys)) {}

std::unique_ptr<platform::ConsoleDevice> InjectedMachine::open_console() {
    // Counted, and the test's hook called, before the screen is checked, so failed openings are
    // noticed too.
    ++consoles_opened;
    if (on_open_console) on_open_console();
    if (screen_ == nullptr) return nullptr;
    // The keys are copied, so a second console starts again from the first key.
    return std::make_unique<testing::MemoryConsole>(*screen_, keys_, &console_restored);
}

platform::MachineProfile accepted_machine() {
    platform::MachineProfile profile;
    profile.memory_available = 640'000;
    return profile;
}

}  // namespace topic_export::testing
