/*
 * Runs a program on a pseudo-terminal and keeps the screen it draws in libvterm, where tests look
 * at cells, rows and the cursor. Bytes read from the master are logged in output_ and fed to the
 * emulator; its replies come back through on_output, wait in answers_due_ and are typed to the
 * program when due. No thread runs behind this: output is taken in and late answers leave only
 * while a caller is in a method that reads. status_ is filled by the wait4 that reaps the child,
 * and once it is set pid_ is not waited for again.
 */
#include "testing/posix/terminal_emulator.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#if __has_include(<pty.h>)
#include <pty.h>
#else
#include <util.h>  // openpty on the BSDs and macOS
#endif
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

#include "platform/cp437.hpp"
#include "testing/posix/processes.hpp"
#include "testing/posix/temporary_directory.hpp"

namespace topic_export::testing {
namespace {

using platform::utf8_of;

// Gives the palette index, so colour 4 gives 4, or -1 for the default. The default is tested first
// because libvterm keeps that flag beside the colour's type, and a default colour can also pass
// the indexed test.
int colour_index(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
        return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return -2;  // a direct colour: the program never sets one
}

// The program's start in the terminal: in a session of its own whose controlling terminal is
// the terminal.
ChildStart start_in_terminal(const TerminalEmulator::Options& options, int terminal, int null) {
    ChildStart start{.program = options.program,
                     .arguments = options.arguments,
                     .working_directory = options.working_directory,
                     .terminal = terminal};
    // What libvterm emulates, whatever this process runs under, and a UTF-8 terminal's locale,
    // whatever the caller's; a test names others where it wants them.
    start.environment = {"TERM=xterm", "LC_ALL=C.UTF-8"};
    // The caller's entries follow the two defaults, so a test's own TERM or LC_ALL comes later in
    // the list than the one set above.
    start.environment.insert(start.environment.end(), options.environment.begin(),
                             options.environment.end());
    const std::pair<int, std::optional<rlim_t>> limits[] = {
        {RLIMIT_FSIZE, options.file_size_limit},
        {RLIMIT_NOFILE, options.open_files_limit},
        {RLIMIT_AS, options.address_space_limit},
    };
    for (const auto& [resource, value] : limits) {
        // A limit left unset adds no entry; zero is a value like any other and is passed on.
        if (value) start.limits.emplace_back(resource, *value);
    }
    if (options.standard_input_null) start.standard = {null, null, -1};
    start.user = options.user;
    return start;
}

}  // namespace

std::string reachable_by_anyone(const std::string& program) {
    // Static, so the copies outlive each emulator that uses them and go when the process ends.
    static TemporaryDirectory shared;
    static std::map<std::string, std::string> copies;
    // The lookup inserts an empty entry for a new program, which is what the next test recognises.
    // It also makes the size count from 1: the first program becomes "1-name", the second
    // "2-name", and two programs with the same file name stay apart.
    auto& copy = copies[program];
    if (copy.empty()) {
        const std::filesystem::path target =
            shared / (std::to_string(copies.size()) + "-" +
                      std::filesystem::path(program).filename().string());
        std::filesystem::copy_file(program, target);
        // The copied file takes over the source's mode, which may shut other users out.
        chmod(target.c_str(), 0755);
        copy = target.string();
    }
    return copy;
}

// Compares member by member, since padding inside termios could differ between equal settings.
// Members outside this list, such as Linux's c_line, do not count.
bool same_settings(const termios& first, const termios& second) {
    return first.c_iflag == second.c_iflag && first.c_oflag == second.c_oflag &&
           first.c_cflag == second.c_cflag && first.c_lflag == second.c_lflag &&
           std::memcmp(first.c_cc, second.c_cc, sizeof first.c_cc) == 0 &&
           cfgetispeed(&first) == cfgetispeed(&second) &&
           cfgetospeed(&first) == cfgetospeed(&second);
}

TerminalEmulator::TerminalEmulator(Options options)
    : width_(options.width),
      height_(options.height),
      answering_(options.answering),
      answer_delay_(options.answer_delay),
      answer_split_(options.answer_split) {
    // The options were taken by value, so the path can be replaced here without touching the
    // caller's.
    if (options.user) options.program = reachable_by_anyone(options.program);
    vterm_ = vterm_new(height_, width_);
    vterm_set_utf8(vterm_, options.utf8 ? 1 : 0);
    vterm_output_set_callback(vterm_, &TerminalEmulator::on_output, this);
    screen_ = vterm_obtain_screen(vterm_);
    // libvterm keeps the pointer to this table and not a copy, so the table must outlive each
    // emulator. One table serves them all, because the object concerned arrives as `self`.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks set{};
        set.settermprop = [](VTermProp property, VTermValue* value, void* self) {
            return TerminalEmulator::on_property(property, value, self);
        };
        return set;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // The screen must be reset before it is used. Doing so after the callbacks are set lets the
    // initial cursor visibility arrive through on_property.
    vterm_screen_reset(screen_, 1);
    // Goes straight to the emulator, so the earlier content shows on the screen but is not part of
    // output().
    feed(options.earlier_output);

    termios settings{};
    cfmakeraw(&settings);
    // The flag words are assigned whole, replacing what cfmakeraw chose: the program finds an
    // ordinary line-editing terminal with signal keys. IUTF8 makes the kernel's erase key remove a
    // whole character instead of one byte.
    settings.c_iflag = ICRNL | IXON | (options.utf8 ? IUTF8 : 0);
    settings.c_oflag = OPOST | ONLCR;
    settings.c_cflag = CS8 | CREAD | B38400;
    settings.c_lflag =
        ISIG | ICANON | IEXTEN | ECHOE | ECHOK | ECHOCTL | ECHOKE | (options.echo ? ECHO : 0);
    const cc_t defaults[] = {3, 28, 127, 21, 4, 0, 1, 0, 17, 19, 26, 0, 18, 15, 23, 22};
    std::memcpy(settings.c_cc, defaults, sizeof defaults);
    cfsetispeed(&settings, B38400);
    cfsetospeed(&settings, B38400);
    // Rows come before columns here: the default options give {25, 80, 0, 0}.
    winsize size{static_cast<unsigned short>(height_), static_cast<unsigned short>(width_), 0, 0};

    int slave = -1;
    if (openpty(&master_, &slave, nullptr, &settings, &size) != 0) {
        throw std::runtime_error("openpty failed");
    }
    // Read back from the kernel before the child starts, so that later comparisons are with what
    // the terminal really held and not with what was asked for.
    tcgetattr(master_, &settings_before_);
    const int null = options.standard_input_null ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    pid_ = start_child(start_in_terminal(options, slave, null));
    if (null >= 0) close(null);
    // The child has its own copy. If this one stayed open, the master would not report the end
    // once the program's side is closed.
    close(slave);
    // Without this, a write to a program that reads nothing could block the test; now it fails
    // with EAGAIN and type() tries again.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (!options.typed_ahead.empty()) type(options.typed_ahead);
}

// Kills the child only if it has not been reaped, as its number may belong to another process
// afterwards. SIGKILL cannot be caught or ignored, so the wait that follows ends.
TerminalEmulator::~TerminalEmulator() {
    if (!status_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    vterm_free(vterm_);
}

void TerminalEmulator::on_output(const char* bytes, std::size_t length, void* self) {
    static_cast<TerminalEmulator*>(self)->take_answer_bytes(std::string_view(bytes, length));
}

// libvterm hands over the key's bytes during the call, through the same callback as its answers.
// The flag tells take_answer_bytes to type them at once, whatever `answering_` and the delay say.
// `digit` must be 0 to 9, as it is added to the key code unchecked.
void TerminalEmulator::press_keypad(int digit) {
    pressing_ = true;
    vterm_keyboard_key(vterm_, static_cast<VTermKey>(VTERM_KEY_KP_0 + digit), VTERM_MOD_NONE);
    pressing_ = false;
}

// Collects the emulator's bytes until an answer is complete, since one may arrive in several
// calls, then queues or drops it as a whole.
void TerminalEmulator::take_answer_bytes(std::string_view bytes) {
    if (pressing_) {
        type(bytes);
        return;
    }
    if (answering_ == Answering::none) return;
    // Each answer is a control sequence: ESC [, parameters, a final byte.
    for (const char byte : bytes) {
        answer_begun_.push_back(byte);
        const auto final_byte = static_cast<unsigned char>(byte);
        // The size test is needed because "[" (0x5B) itself lies in the range of final bytes. In
        // ESC [ 5 ; 1 0 R the digits and ";" lie below 0x40, so the answer ends at R, its seventh
        // byte.
        if (answer_begun_.size() < 3 || final_byte < 0x40 || final_byte > 0x7E) continue;
        // A report on a mode ends in "$y"; "$" is 0x24 and does not end the sequence early.
        // Whatever ends otherwise counts as a position answer.
        const bool mode_answer = answer_begun_.ends_with("$y");
        // Decided before position_answered_ changes: with start_only the first position answer
        // still goes out, and whatever follows it is dropped, mode reports included.
        const bool answered = answering_ == Answering::every_question ||
                              (answering_ == Answering::position_only && !mode_answer) ||
                              (answering_ == Answering::start_only && !position_answered_);
        if (!mode_answer) position_answered_ = true;
        if (answered) {
            const auto due = std::chrono::steady_clock::now() + answer_delay_;
            // With a delay of 100 ms and a split of 50 ms, ESC is due after 100 ms and the rest
            // after 150 ms.
            if (answer_split_.count() > 0) {
                answers_due_.emplace_back(due, answer_begun_.substr(0, 1));
                answers_due_.emplace_back(due + answer_split_, answer_begun_.substr(1));
            } else {
                answers_due_.emplace_back(due, answer_begun_);
            }
        }
        answer_begun_.clear();
    }
    // An answer without delay leaves here, while the emulator is still working through the output
    // that asked for it.
    type_due_answers();
}

void TerminalEmulator::type_due_answers() {
    const auto now = std::chrono::steady_clock::now();
    // Stops at the first entry that is not due, even if a later one is. With split answers this
    // keeps the ESC of a second answer from getting between the two parts of the first.
    while (!answers_due_.empty() && answers_due_.front().first <= now) {
        type(answers_due_.front().second);
        answers_due_.pop_front();
    }
}

int TerminalEmulator::on_property(int property, void* value, void* self) {
    if (property == VTERM_PROP_CURSORVISIBLE) {
        static_cast<TerminalEmulator*>(self)->cursor_visible_ =
            static_cast<VTermValue*>(value)->boolean;
    }
    // Tells libvterm that the property was accepted, also for those ignored here.
    return 1;
}

void TerminalEmulator::feed(std::string_view bytes) {
    if (!bytes.empty()) vterm_input_write(vterm_, bytes.data(), bytes.size());
}

// Returns once the kernel has taken all bytes, retrying each millisecond while the terminal's
// input is full. On other errors, as after hang_up(), the rest is dropped silently.
void TerminalEmulator::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(master_, bytes.data(), bytes.size());
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void TerminalEmulator::send_signal(int signal) {
    kill(pid_, signal);
}

void TerminalEmulator::resize(int width, int height) {
    width_ = width;
    height_ = height;
    vterm_set_size(vterm_, height, width);
    const winsize size{static_cast<unsigned short>(height), static_cast<unsigned short>(width), 0,
                       0};
    // The kernel sends SIGWINCH to the foreground process group. The emulator already has the new
    // size by then, so the redrawn screen fits its grid.
    ioctl(master_, TIOCSWINSZ, &size);
}

// True only when bytes were read; a timeout, the end of the terminal and an error all give false.
bool TerminalEmulator::read_some(std::chrono::milliseconds wait) {
    type_due_answers();
    if (!answers_due_.empty()) {
        // Wakes in time for the next answer: with 10 ms asked for and an answer due in 3 ms, it
        // waits 3 ms at most. The lower bound of 0 matters because a negative timeout makes poll
        // wait without end.
        wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  answers_due_.front().first - std::chrono::steady_clock::now()));
        wait = std::max(wait, 0ms);
    }
    pollfd waiting{master_, POLLIN, 0};
    if (poll(&waiting, 1, static_cast<int>(wait.count())) <= 0) return false;
    char chunk[4096];
    const ssize_t got = read(master_, chunk, sizeof chunk);
    if (got <= 0) return false;
    output_.append(chunk, static_cast<std::size_t>(got));
    feed(std::string_view(chunk, static_cast<std::size_t>(got)));
    return true;
}

// Checks `done` before the deadline, so a condition that already holds succeeds even with a limit
// of 0. After hang_up() poll ignores the negative descriptor, and the loop goes on waiting for the
// program's exit.
bool TerminalEmulator::pump_until(const std::function<bool()>& done,
                                  std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The program has ended and nothing more came, so the screen is final and `done` gets its
        // last chance.
        if (!read_some(10ms) && status_) return done();
        if (!status_) {
            int status = 0;
            if (wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
                status_ = status;
                // Takes in what the program wrote just before it ended, until 20 ms pass without
                // output, so that `done` judges the finished screen.
                while (read_some(20ms)) {
                }
            }
        }
    }
    return true;
}

// One read per interval: 10 bytes every 100 ms make about 100 bytes a second. Output still unread
// when the program ends is left for a later pumping call.
void TerminalEmulator::read_slowly(std::size_t bytes, std::chrono::milliseconds interval,
                                   std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::string chunk(bytes, '\0');
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{master_, POLLIN, 0};
        if (poll(&waiting, 1, 0) > 0) {
            const ssize_t got = read(master_, chunk.data(), chunk.size());
            if (got > 0) {
                output_.append(chunk.data(), static_cast<std::size_t>(got));
                feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
            }
        }
        int status = 0;
        if (wait4(pid_, &status, WNOHANG, &usage_) == pid_) status_ = status;
        std::this_thread::sleep_for(interval);
    }
}

// The condition does not come true, so this ends with the time, or sooner once the program has
// ended and its output is read.
void TerminalEmulator::pump_for(std::chrono::milliseconds duration) {
    pump_until([] { return false; }, duration);
}

bool TerminalEmulator::wait_for_text(int row, std::string_view text,
                                     std::chrono::milliseconds limit) {
    // row_text drops blanks at the end, so a text that ends in a blank is found only if something
    // visible follows it in the row.
    return pump_until([&] { return row_text(row).find(text) != std::string::npos; }, limit);
}

bool TerminalEmulator::wait_for_screen_text(std::string_view text,
                                            std::chrono::milliseconds limit) {
    // Rows are joined by \n, so a text that wraps onto the next row is not found.
    return pump_until([&] { return screen_text().find(text) != std::string::npos; }, limit);
}

std::optional<int> TerminalEmulator::wait_for_exit(std::chrono::milliseconds limit) {
    // Keeps reading meanwhile; a program with more to write than the terminal holds would
    // otherwise not get to its exit.
    pump_until([&] { return status_.has_value(); }, limit);
    return exit_code();
}

std::optional<int> TerminalEmulator::wait_for_exit_unread(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
            status_ = status;
        } else {
            std::this_thread::sleep_for(5ms);
        }
    }
    return exit_code();
}

// Follows the shell's convention: a program ended by SIGKILL (9) gives 137. The waits do not ask
// for stopped children, so what is not an exit is a death by signal.
std::optional<int> TerminalEmulator::exit_code() const {
    if (!status_) return std::nullopt;
    if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
    return 128 + WTERMSIG(*status_);
}

// Columns and rows count from 1 here and from 0 in libvterm, which also puts the row first:
// cell(1, 1) reads {0, 0}. Only a cell's first code point is taken, without combining marks.
TerminalEmulator::Cell TerminalEmulator::cell(int column, int row) const {
    VTermScreenCell found{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &found);
    Cell result;
    result.glyph = found.chars[0] == 0 ? " " : utf8_of(found.chars[0]);
    result.foreground = colour_index(found.fg, true);
    result.background = colour_index(found.bg, false);
    return result;
}

std::string TerminalEmulator::row_text(int row) const {
    std::string text;
    // The length in bytes up to the last visible glyph, since a glyph may take several: "é" and
    // two blanks keep 2 bytes.
    std::size_t kept = 0;
    for (int column = 1; column <= width_; ++column) {
        const Cell found = cell(column, row);
        text += found.glyph;
        if (found.glyph != " ") kept = text.size();
    }
    text.resize(kept);
    return text;
}

std::string TerminalEmulator::screen_text() const {
    std::string text;
    for (int row = 1; row <= height_; ++row) text += row_text(row) + "\n";
    return text;
}

int TerminalEmulator::cursor_column() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.col + 1;
}

int TerminalEmulator::cursor_row() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return position.row + 1;
}

// Needs three looks in a row that match the one before, so true comes at the fourth look at the
// earliest, some 30 ms in. The first cannot match, as unread_before starts at -1. Reading
// elsewhere meanwhile would change the count and start it again.
bool TerminalEmulator::wait_until_output_stalls(pid_t writer,
                                                std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int unread_before = -1;
    int steady = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        int unread = 0;
        ioctl(master_, FIONREAD, &unread);
        const auto state = process_state(writer);
        // The writer is not reaped here, so an ended child of this process shows as a zombie.
        if (!state || state->state == 'Z') return false;
        // Output waits unread and has not grown while the writer sleeps.
        steady = unread > 0 && unread == unread_before && state->state == 'S' ? steady + 1 : 0;
        if (steady >= 3) return true;
        unread_before = unread;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

void TerminalEmulator::hang_up() {
    if (master_ >= 0) close(master_);
    // Marks the master as gone, so the destructor does not close a number that may since belong to
    // another file.
    master_ = -1;
}

bool TerminalEmulator::reading_keys_raw() const {
    const termios now = settings_now();
    // All three flags must be off; a program that turned off only echo and line editing does not
    // count.
    return (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
}

void TerminalEmulator::set_settings(const termios& settings) const {
    // Takes effect at once and keeps typed input that has not been read.
    tcsetattr(master_, TCSANOW, &settings);
}

termios TerminalEmulator::settings_now() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
}

}  // namespace topic_export::testing
