#include "platform/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <vector>

#include "platform/break_request.hpp"
#include "platform/cp437.hpp"
#include "platform/posix_io.hpp"

namespace topic_export::platform {
namespace {

constexpr std::string_view show_cursor_sequence = "\x1b[?25h";
constexpr std::string_view hide_cursor_sequence = "\x1b[?25l";
constexpr std::string_view default_colours = "\x1b[0m";
// Asks whether the cursor is visible (DECRQM 25), then where it stands (cursor position report).
constexpr std::string_view start_questions = "\x1b[?25$p\x1b[6n";

// What the emergency end (a processor fault) needs to give the terminal back.
int emergency_fd = -1;
termios emergency_settings;
bool emergency_visible = true;

termios raw_settings(termios settings) {
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF | IXANY);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return settings;
}

std::optional<std::uint8_t> break_byte_of(const termios& settings) {
    const cc_t quit = settings.c_cc[VQUIT];
    if (quit == _POSIX_VDISABLE) return std::nullopt;
    return static_cast<std::uint8_t>(quit);
}

// A number of a terminal's answer; one too large for an int reads as the largest.
int bounded_number(const std::string& digits) {
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc::result_out_of_range ? std::numeric_limits<int>::max() : number;
}

std::string sgr_of(std::uint8_t attribute) {
    // PC colour order: black, blue, green, cyan, red, magenta, brown, light grey.
    static constexpr std::array<int, 8> ansi{0, 4, 2, 6, 1, 5, 3, 7};
    const int foreground = ansi[attribute & 7];
    const int background = ansi[(attribute >> 4) & 7];
    std::string sgr = "\x1b[0;";
    if (attribute & 0x08) sgr += "1;";
    sgr += std::to_string(30 + foreground) + ";" + std::to_string(40 + background) + "m";
    return sgr;
}

std::string cup_of(CellPosition cell) {
    return "\x1b[" + std::to_string(cell.row) + ";" + std::to_string(cell.column) + "H";
}

}  // namespace

void restore_terminal_in_emergency() noexcept {
    if (emergency_fd < 0) return;
    const std::string_view tail = emergency_visible ? "\x1b[0m\x1b[?25h" : "\x1b[0m";
    [[maybe_unused]] auto ignored = ::write(emergency_fd, tail.data(), tail.size());
    tcsetattr(emergency_fd, TCSADRAIN, &emergency_settings);
}

std::unique_ptr<Terminal> Terminal::open() {
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return open_on(fd);
    if (errno != EMFILE && errno != ENFILE) return nullptr;
    // No descriptor left to open the terminal with: a standard descriptor that is this
    // session's controlling terminal is the same device.
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (isatty(standard) && tcgetsid(standard) == getsid(0)) return open_on(standard, false);
    }
    return nullptr;
}

std::unique_ptr<Terminal> Terminal::open_on(int fd, bool owned) {
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        if (owned) ::close(fd);
        return nullptr;
    }
    std::unique_ptr<Terminal> terminal(new Terminal(fd, saved, owned));
    terminal->ask_start_state();
    return terminal;
}

Terminal::Terminal(int fd, const termios& saved, bool owned)
    : fd_(fd), owned_(owned), saved_(saved), decoder_(break_byte_of(saved)) {
    const termios raw = raw_settings(saved);
    tcsetattr(fd_, TCSANOW, &raw);
    emergency_settings = saved_;
    emergency_fd = fd_;
    winsize size{};
    if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        width_ = size.ws_col;
        height_ = size.ws_row;
    }
    start_cursor_ = CellPosition{1, height_};
}

Terminal::~Terminal() {
    restore();
    if (owned_) ::close(fd_);
}

namespace {

// The first answer of the form ESC [ <prefix> digits ... <final> in `bytes`: where it starts,
// how long it is, and its numbers.
struct Answer {
    std::size_t start = 0;
    std::size_t length = 0;
    std::vector<int> numbers;
};

std::optional<Answer> find_answer(std::string_view bytes, std::string_view prefix,
                                  std::string_view final_bytes) {
    for (std::size_t start = bytes.find('\x1b'); start != std::string_view::npos;
         start = bytes.find('\x1b', start + 1)) {
        std::string_view rest = bytes.substr(start + 1);
        if (!rest.starts_with('[') || !rest.substr(1).starts_with(prefix)) continue;
        rest.remove_prefix(1 + prefix.size());
        Answer answer{start, 0, {}};
        std::size_t used = 2 + prefix.size();
        for (;;) {
            const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
            if (digits == 0) break;
            answer.numbers.push_back(bounded_number(std::string(rest.substr(0, digits))));
            rest.remove_prefix(digits);
            used += digits;
            if (!rest.starts_with(';')) break;
            rest.remove_prefix(1);
            ++used;
        }
        if (!answer.numbers.empty() && rest.starts_with(final_bytes)) {
            answer.length = used + final_bytes.size();
            return answer;
        }
    }
    return std::nullopt;
}

std::string without(std::string bytes, const Answer& answer) {
    return bytes.erase(answer.start, answer.length);
}

}  // namespace

void Terminal::ask_start_state() {
    write_all(fd_, start_questions);
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + answer_bound;
    while (!find_answer(received, "", "R")) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd waiting{fd_, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char chunk[256];
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        received.append(chunk, static_cast<std::size_t>(got));
    }

    std::string typed = received;
    if (const auto position = find_answer(typed, "", "R");
        position && position->numbers.size() == 2) {
        start_cursor_ = CellPosition{std::clamp(position->numbers[1], 1, width_),
                                     std::clamp(position->numbers[0], 1, height_)};
        typed = without(typed, *position);
    }
    if (const auto visibility = find_answer(typed, "?", "$y");
        visibility && visibility->numbers.size() == 2 && visibility->numbers[0] == 25) {
        // 1 and 3 mean set (visible), 2 and 4 reset; 0 is a terminal that does not know.
        const int state = visibility->numbers[1];
        if (state == 2 || state == 4) visible_at_start_ = false;
        typed = without(typed, *visibility);
    }
    // Keys typed before the start went through the terminal's own line handling, which made
    // Enter a line feed; they are Enter for the first question all the same.
    if (saved_.c_iflag & ICRNL) std::replace(typed.begin(), typed.end(), '\n', '\r');
    emergency_visible = visible_at_start_;
    wanted_cursor_ = start_cursor_;
    take_input(typed);
}

void Terminal::take_input(const std::string& bytes) {
    for (char c : bytes) {
        if (decoder_.push(static_cast<std::uint8_t>(c), keys_) == KeyDecoder::Control::break_key) {
            request_break();
        }
    }
}

void Terminal::set_pen(std::uint8_t attribute) {
    if (pen_ == attribute) return;
    out_ += sgr_of(attribute);
    pen_ = attribute;
}

void Terminal::place(CellPosition cell) {
    if (terminal_cursor_ == cell) return;
    out_ += cup_of(cell);
    terminal_cursor_ = cell;
}

void Terminal::put(CellPosition cell, std::uint8_t byte, std::uint8_t attribute) {
    set_pen(attribute);
    place(cell);
    out_ += cp437_glyph(byte);
    // After the last column the terminal's own wrap rule would decide; never rely on it.
    terminal_cursor_ = cell.column < width_
                           ? std::optional<CellPosition>(CellPosition{cell.column + 1, cell.row})
                           : std::nullopt;
}

void Terminal::scroll_up(std::uint8_t attribute) {
    set_pen(attribute);  // the new bottom row takes the pen's background
    place(CellPosition{1, height_});
    out_ += '\n';
}

void Terminal::show_cursor(bool visible) {
    if (visible) place(wanted_cursor_);
    out_ += visible ? show_cursor_sequence : hide_cursor_sequence;
    cursor_shown_ = visible;
}

void Terminal::flush() {
    // A hidden cursor need not follow until something is written or it shows again.
    if (cursor_shown_) place(wanted_cursor_);
    if (out_.empty()) return;
    write_all(fd_, out_);
    out_.clear();
}

std::optional<Key> Terminal::wait_key() {
    for (;;) {
        if (break_requested()) return std::nullopt;
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        std::array<pollfd, 2> waiting{pollfd{fd_, POLLIN, 0}, pollfd{break_wakeup_fd(), POLLIN, 0}};
        // Without a wakeup the break request is looked at every tenth of a second.
        const int idle = waiting[1].fd >= 0 ? -1 : 100;
        const int timeout = decoder_.waiting() ? static_cast<int>(escape_delay.count()) : idle;
        const int ready = poll(waiting.data(), waiting.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            request_break();  // no keyboard to wait for
            continue;
        }
        if (ready == 0) {
            decoder_.expire(keys_);
            continue;
        }
        if (waiting[0].revents != 0) read_input();
    }
}

bool Terminal::read_input() {
    char chunk[256];
    const ssize_t got = ::read(fd_, chunk, sizeof chunk);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (got <= 0) {
        request_break();  // the terminal hung up: nobody can answer any more
        return false;
    }
    take_input(std::string(chunk, static_cast<std::size_t>(got)));
    return true;
}

void Terminal::notice_typing() {
    const auto now = std::chrono::steady_clock::now();
    if (now - typing_checked_ < typing_check_interval) return;
    typing_checked_ = now;
    pollfd waiting{fd_, POLLIN, 0};
    while (poll(&waiting, 1, 0) > 0 && read_input()) {
    }
}

void Terminal::discard_typed_ahead() {
    keys_.clear();
    decoder_.expire(keys_);
    keys_.clear();
    tcflush(fd_, TCIFLUSH);
}

void Terminal::restore() {
    if (restored_) return;
    restored_ = true;
    place(wanted_cursor_);  // the cursor stays where the last output left it
    show_cursor(visible_at_start_);
    out_ += default_colours;
    flush();
    tcsetattr(fd_, TCSADRAIN, &saved_);
    emergency_fd = -1;
}

}  // namespace topic_export::platform
