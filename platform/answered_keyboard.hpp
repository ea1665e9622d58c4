#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/screen.hpp"

namespace topic_export::platform {

// The keyboard of a run whose questions may be answered beforehand (the command line's
// --installation and --topic): the keys of a question answered so come from its answer, read
// as a replies file's line is (the same editing keys, the same character set), and the keys of
// every other question from the keyboard itself. A question is over at its Enter.
class AnsweredKeyboard final : public Keyboard {
  public:
    static constexpr std::size_t questions = 2;
    using Answers = std::array<std::unique_ptr<Keyboard>, questions>;

    AnsweredKeyboard(Keyboard& keyboard, Answers answers)
        : keyboard_(keyboard), answers_(std::move(answers)) {}

    Input wait_key() override;
    void enter_busy_mode() override { keyboard_.enter_busy_mode(); }
    void discard_typed_ahead() override { keyboard_.discard_typed_ahead(); }
    // Whether every question is answered beforehand: the keyboard itself is never read.
    bool all_answered() const;

  private:
    Keyboard& keyboard_;
    Answers answers_;
    std::size_t question_ = 0;
};

}  // namespace topic_export::platform
