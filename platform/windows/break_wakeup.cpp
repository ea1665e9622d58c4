#include "platform/windows/break_wakeup.hpp"

#include "platform/break_request.hpp"

namespace topic_export::platform {
namespace {

// Made before the handlers are installed: the console-control handler only sets it.
HANDLE wakeup = CreateEventW(nullptr, TRUE, FALSE, nullptr);

}  // namespace

void wake_break_waiters() noexcept {
    if (wakeup != nullptr) SetEvent(wakeup);
}

void drain_break_wakeup() noexcept {
    if (wakeup != nullptr) ResetEvent(wakeup);
}

HANDLE break_wakeup_event() {
    return wakeup;
}

}  // namespace topic_export::platform
