#include "platform/answered_keyboard.hpp"

#include <algorithm>

namespace topic_export::platform {

std::optional<Key> AnsweredKeyboard::wait_key() {
    Keyboard& source =
        question_ < questions && answers_[question_] ? *answers_[question_] : keyboard_;
    const auto key = source.wait_key();
    if (key && key->byte == enter_byte && !key->left_arrow) ++question_;
    return key;
}

bool AnsweredKeyboard::all_answered() const {
    return std::ranges::all_of(answers_, [](const auto& answer) { return answer != nullptr; });
}

}  // namespace topic_export::platform
