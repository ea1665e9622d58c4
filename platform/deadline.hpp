#pragma once

#include <algorithm>
#include <chrono>
#include <optional>

namespace topic_export::platform {

// The moment a wait gives up: a point of the steady clock, or never.
class Deadline {
  public:
    using Clock = std::chrono::steady_clock;

    static Deadline never() { return Deadline(std::nullopt); }
    static Deadline now() { return Deadline(Clock::now()); }
    static Deadline at(Clock::time_point when) { return Deadline(when); }
    static Deadline after(std::chrono::milliseconds span) { return Deadline(Clock::now() + span); }

    bool passed() const { return when_ && Clock::now() >= *when_; }
    // The earlier of the two.
    Deadline sooner(Deadline other) const {
        if (!when_) return other;
        if (!other.when_) return *this;
        return Deadline(std::min(*when_, *other.when_));
    }
    // What is left, rounded up to whole milliseconds (so that a wait ends at or after the
    // deadline, never just before it); nothing for never.
    std::optional<std::chrono::milliseconds> left() const {
        if (!when_) return std::nullopt;
        const auto span = std::chrono::ceil<std::chrono::milliseconds>(*when_ - Clock::now());
        return std::max(span, std::chrono::milliseconds{0});
    }

  private:
    explicit Deadline(std::optional<Clock::time_point> when) : when_(when) {}
    std::optional<Clock::time_point> when_;
};

}  // namespace topic_export::platform
