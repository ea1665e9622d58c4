/*
 * Blocks on up to two handles at once and loops until a break request, input, the deadline or a
 * failed wait gives the answer.
 */
#include "platform/windows/wait.hpp"

#include <array>

#include "platform/break_request.hpp"
#include "platform/windows/signals.hpp"

namespace topic_export::platform {

Came wait_for(HANDLE input, Deadline deadline) {
    const HANDLE wakeup = break_wakeup_event();
    std::array<HANDLE, 2> waiting{};
    DWORD count = 0;
    // Input goes in first, so index 0 means input when there is one; with a null input the wakeup
    // event takes index 0, which is why the result below also tests `input`.
    if (input != nullptr) waiting[count++] = input;
    if (wakeup != nullptr) waiting[count++] = wakeup;
    for (;;) {
        // Looked at before each wait, so a request already pending wins over input that is ready
        // too.
        if (break_requested()) return Came::wakeup;
        const Deadline until = wakeup != nullptr
                                   ? deadline
                                   : deadline.sooner(Deadline::after(no_wakeup_look_interval));
        const auto left = until.left();
        const DWORD timeout = left ? static_cast<DWORD>(left->count()) : INFINITE;
        const DWORD ready = count > 0
                                ? WaitForMultipleObjects(count, waiting.data(), FALSE, timeout)
                            : SleepEx(timeout, FALSE) == 0 ? WAIT_TIMEOUT
                                                           : WAIT_FAILED;
        if (ready == WAIT_FAILED) return Came::hangup;
        if (ready == WAIT_TIMEOUT) {
            if (deadline.passed()) return Came::deadline;
            continue;  // the look for a break request, or a timeout rounded short
        }
        return input != nullptr && ready == WAIT_OBJECT_0 ? Came::input : Came::wakeup;
    }
}

}  // namespace topic_export::platform
