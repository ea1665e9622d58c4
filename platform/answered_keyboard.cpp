/*
 * Takes each key from the current question's prepared answer, or from the real keyboard without
 * one, and moves to the next question at Enter.
 */
#include "platform/answered_keyboard.hpp"

#include <algorithm>

namespace topic_export::platform {

Input AnsweredKeyboard::wait_key() {
    Keyboard& source =
        question_ < questions && answers_[question_] ? *answers_[question_] : keyboard_;
    const Input input = source.wait_key();
    if (input == Input::of(Key{enter_byte, false})) ++question_;
    return input;
}

bool AnsweredKeyboard::all_answered() const {
    return std::ranges::all_of(answers_, [](const auto& answer) { return answer != nullptr; });
}

}  // namespace topic_export::platform
