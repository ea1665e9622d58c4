#include "platform/unattended.hpp"

#include <algorithm>

#include "platform/break_request.hpp"
#include "platform/cp437.hpp"
#include "platform/key_decoder.hpp"

namespace topic_export::platform {
namespace {

constexpr char blank = ' ';

std::size_t cell_index(CellPosition cell) {
    return static_cast<std::size_t>((cell.row - 1) * UnattendedScreen::columns + cell.column - 1);
}

// NUL shows as a blank too.
bool shows_blank(char c) {
    return c == blank || c == '\0';
}

}  // namespace

UnattendedScreen::UnattendedScreen(const Charset& charset, Output output, bool live_reply,
                                   std::function<bool()> continued)
    : charset_(charset),
      output_(std::move(output)),
      cells_(static_cast<std::size_t>(columns * rows), blank),
      live_reply_(live_reply),
      continued_(std::move(continued)) {}

bool UnattendedScreen::continued() {
    if (!continued_ || !continued_()) return false;
    // Whatever ran meanwhile wrote its own lines: nothing of the live row is on show any more.
    live_shown_.clear();
    return true;
}

void UnattendedScreen::show_cursor(bool visible) {
    if (live_reply_ && replying_ && !visible && live_row_ > 0) {
        // The reply ended: its row stands as shown; the rows it filled before are final too.
        pending_ += '\n';
        written_ = std::max(written_, live_row_);
        live_shown_.clear();
        live_row_ = 0;
    }
    replying_ = visible;
}

std::string_view UnattendedScreen::glyph_at(int column, int row) const {
    return charset_.glyph(static_cast<std::uint8_t>(cells_[cell_index({column, row})]));
}

void UnattendedScreen::show_live_row() {
    // A reply that runs on to the next row: the row before stands as it is.
    if (live_row_ != 0 && live_row_ != cursor_.row) {
        pending_ += '\n';
        written_ = std::max(written_, live_row_);
        live_shown_.clear();
    }
    live_row_ = cursor_.row;
    const auto wanted = static_cast<std::size_t>(cursor_.column - 1);
    std::size_t same = 0;
    while (same < live_shown_.size() && same < wanted &&
           live_shown_[same] == glyph_at(static_cast<int>(same) + 1, live_row_)) {
        ++same;
    }
    for (std::size_t erased = live_shown_.size(); erased > same; --erased) pending_ += "\b \b";
    live_shown_.resize(same);
    for (std::size_t column = same + 1; column <= wanted; ++column) {
        live_shown_.emplace_back(glyph_at(static_cast<int>(column), live_row_));
        pending_ += live_shown_.back();
    }
}

void UnattendedScreen::put(CellPosition cell, std::string_view bytes, std::uint8_t) {
    std::ranges::copy(bytes, cells_.begin() + static_cast<std::ptrdiff_t>(cell_index(cell)));
}

void UnattendedScreen::mark_failure_report(std::string prefix) {
    report_row_ = cursor_.row;
    report_prefix_ = std::move(prefix);
}

void UnattendedScreen::scroll_up(std::uint8_t) {
    // The top row leaves the screen: if it was not written yet, it is final now.
    if (written_ == 0) {
        append_row(1);
        written_ = 1;
    }
    std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns, cells_.end(), blank);
    --written_;
    if (live_row_ > 1) --live_row_;
    if (report_row_ > 1) --report_row_;
}

void UnattendedScreen::flush() {
    if (!replying_) {
        for (; written_ < cursor_.row - 1; ++written_) append_row(written_ + 1);
    } else if (live_reply_) {
        for (; written_ < cursor_.row - 1 && written_ + 1 < live_row_; ++written_) {
            append_row(written_ + 1);
        }
        if (live_row_ == 0) {
            for (; written_ < cursor_.row - 1; ++written_) append_row(written_ + 1);
        }
        show_live_row();
    }
    write_out();
}

void UnattendedScreen::finish() {
    // The row of a reply cut short stands on the terminal as it was shown, the cursor after it.
    if (live_row_ > 0) {
        for (; written_ < live_row_ - 1; ++written_) append_row(written_ + 1);
        written_ = std::max(written_, live_row_);
        live_row_ = 0;
    }
    int last = 0;
    for (int row = 1; row <= rows; ++row) {
        const auto start = cells_.begin() + static_cast<std::ptrdiff_t>(cell_index({1, row}));
        if (!std::all_of(start, start + columns, shows_blank)) last = row;
    }
    for (; written_ < last; ++written_) append_row(written_ + 1);
    write_out();
}

void UnattendedScreen::append_row(int row) {
    const auto start = cells_.begin() + static_cast<std::ptrdiff_t>(cell_index({1, row}));
    auto end = start + columns;
    while (end != start && shows_blank(*(end - 1))) --end;
    if (row >= report_row_) pending_ += report_prefix_;  // empty until a report is marked
    for (auto cell = start; cell != end; ++cell) {
        pending_ += charset_.glyph(static_cast<std::uint8_t>(*cell));
    }
    pending_ += '\n';
}

void UnattendedScreen::write_out() {
    if (pending_.empty()) return;
    output_(pending_);
    pending_.clear();
}

std::optional<Key> UnattendedKeyboard::wait_key() {
    for (;;) {
        if (break_requested()) return std::nullopt;
        if (const auto key = take_key(keys_)) return key;
        const std::optional<std::string> bytes = input_();
        if (!bytes) continue;  // a break request ended the wait
        if (bytes->empty()) {
            decode(take_encoded("", true));
            if (line_begun_) {
                keys_.push_back(Key{enter_byte, false});
                line_begun_ = false;
            }
            if (!keys_.empty()) continue;
            ended_ = true;
            request_break();  // nobody is left to answer
            continue;
        }
        decode(take_encoded(*bytes, false));
    }
}

std::string UnattendedKeyboard::take_encoded(std::string_view bytes, bool at_end) {
    held_.append(bytes);
    if (encoding_ == Encoding::undecided && !take_byte_order_mark(at_end)) return "";
    if (encoding_ == Encoding::utf16le || encoding_ == Encoding::utf16be) {
        return take_utf16(at_end);
    }
    if (encoding_ == Encoding::as_given && utf8_when_valid_ && !beyond_ascii_seen_ &&
        !tell_utf8(at_end)) {
        return "";
    }
    std::string text;
    text.swap(held_);
    return text;
}

bool UnattendedKeyboard::take_byte_order_mark(bool at_end) {
    struct Mark {
        std::string_view bytes;
        Encoding encoding;
    };
    constexpr Mark marks[] = {{"\xEF\xBB\xBF", Encoding::utf8},
                              {"\xFF\xFE", Encoding::utf16le},
                              {"\xFE\xFF", Encoding::utf16be}};
    for (const Mark& mark : marks) {
        if (held_.starts_with(mark.bytes)) {
            encoding_ = mark.encoding;
            held_.erase(0, mark.bytes.size());
            characters_.emplace(Charset::utf8());
            return true;
        }
        if (!at_end && mark.bytes.starts_with(held_)) return false;  // too few bytes to tell
    }
    encoding_ = Encoding::as_given;
    return true;
}

std::string UnattendedKeyboard::take_utf16(bool at_end) {
    const bool little = encoding_ == Encoding::utf16le;
    auto unit = [&](std::size_t index) {
        const auto first = static_cast<std::uint8_t>(held_[index]);
        const auto second = static_cast<std::uint8_t>(held_[index + 1]);
        return static_cast<std::uint32_t>(little ? first | second << 8 : second | first << 8);
    };
    std::string text;
    std::size_t at = 0;
    while (at + 2 <= held_.size()) {
        std::uint32_t code = unit(at);
        std::size_t used = 2;
        if (code >= 0xD800 && code <= 0xDBFF) {
            if (at + 4 > held_.size()) break;  // the low half is still to come
            const std::uint32_t low = unit(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                used = 4;
            } else {
                code = 0xFFFD;
            }
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        text += utf8_of(code);
        at += used;
    }
    held_.erase(0, at);
    if (at_end) held_.clear();
    return text;
}

bool UnattendedKeyboard::tell_utf8(bool at_end) {
    // The first character beyond ASCII decides: valid UTF-8 makes the rest UTF-8 too.
    const auto first =
        std::ranges::find_if(held_, [](char c) { return static_cast<std::uint8_t>(c) >= 0x80; });
    if (first == held_.end()) return true;
    const std::string_view rest(first, held_.end());
    const std::size_t length = utf8_sequence_length(static_cast<std::uint8_t>(rest[0]));
    if (length > rest.size() && !at_end) return false;  // the rest is still to come
    beyond_ascii_seen_ = true;
    if (length >= 2 && length <= rest.size() &&
        Charset::utf8().typed(rest.substr(0, length)).typed == Charset::Typed::whole) {
        encoding_ = Encoding::utf8;
        characters_.emplace(Charset::utf8());
    }
    return true;
}

void UnattendedKeyboard::decode(std::string_view bytes) {
    constexpr Key enter{enter_byte, false};
    constexpr Key backspace{backspace_byte, false};
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (characters_ && (characters_->reading() || byte >= 0x80) &&
            characters_->take(byte, keys_)) {
            after_cr_ = false;
            line_begun_ = true;
            continue;
        }
        const bool swallowed = after_cr_ && byte == '\n';  // CR LF is one Enter
        after_cr_ = byte == '\r';
        if (swallowed) continue;
        line_begun_ = byte != '\r' && byte != '\n';
        if (!line_begun_) {
            keys_.push_back(enter);
        } else if (byte == delete_byte) {
            keys_.push_back(backspace);
        } else {
            keys_.push_back(Key{byte, false});  // BS and ESC edit as the keys do
        }
    }
}

namespace {

// An answer's keyboard owns the character set its keys are read in.
class AnswerKeyboard final : public Keyboard {
  public:
    AnswerKeyboard(std::string text, std::unique_ptr<Charset> characters, bool utf8_when_valid)
        : characters_(std::move(characters)),
          keyboard_(
              [text = std::move(text) + "\n", given = false]() mutable {
                  if (given) return std::optional<std::string>(std::string());
                  given = true;
                  return std::optional<std::string>(text);
              },
              characters_.get(), utf8_when_valid) {}
    std::optional<Key> wait_key() override { return keyboard_.wait_key(); }
    void notice_typing() override {}
    void discard_typed_ahead() override { keyboard_.discard_typed_ahead(); }

  private:
    std::unique_ptr<Charset> characters_;
    UnattendedKeyboard keyboard_;
};

}  // namespace

std::unique_ptr<Keyboard> keyboard_of_answer(std::string text, std::unique_ptr<Charset> characters,
                                             bool utf8_when_valid) {
    return std::make_unique<AnswerKeyboard>(std::move(text), std::move(characters),
                                            utf8_when_valid);
}

}  // namespace topic_export::platform
