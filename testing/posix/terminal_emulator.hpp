#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace topic_export::testing {

using namespace std::chrono_literals;

// A program run on a pseudo-terminal inside libvterm, a real terminal emulator: what the
// program writes is emulated into cells, and the emulator's answers (the cursor position
// report) go back to the program as a terminal's would.
class TerminalEmulator {
  public:
    // `start_only`: every question of the start, and none after (a link that went quiet).
    enum class Answering { every_question, position_only, start_only, none };

    struct Options {
        std::string program;
        std::vector<std::string> arguments;
        std::string working_directory;
        std::vector<std::string> environment;  // NAME=value, added to this process's
        int width = 80;
        int height = 25;
        // Shown before the program starts: earlier content of the screen.
        std::string earlier_output;
        // Typed before the program starts.
        std::string typed_ahead;
        bool echo = true;  // the terminal's settings before the program
        bool standard_input_null = false;
        std::optional<rlim_t> file_size_limit;
        std::optional<rlim_t> open_files_limit;
        std::optional<rlim_t> address_space_limit;
        // Run as this unprivileged user, from a copy of the program that every user can reach
        // (the checkout may lie in a directory that only its owner may enter).
        std::optional<uid_t> user;
        // Which of the program's questions the terminal answers, and how late: terminals
        // differ (tmux, GNU screen and the Linux console answer where the cursor is and never
        // whether it is visible; a dumb terminal answers nothing; a slow link answers late).
        Answering answering = Answering::every_question;
        std::chrono::milliseconds answer_delay{0};
        // A slow link that splits each answer: its ESC comes first, the rest this much later.
        std::chrono::milliseconds answer_split{0};
        // An 8-bit terminal when false: bytes 0x80-0x9F are C1 controls, the others Latin-1.
        bool utf8 = true;
    };

    struct Cell {
        std::string glyph;    // UTF-8; a blank for an empty cell
        int foreground = -1;  // palette index; -1 for the terminal's default
        int background = -1;
    };

    explicit TerminalEmulator(Options options);
    ~TerminalEmulator();
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    void type(std::string_view bytes);
    // A key of the numeric keypad (0 to 9), as the emulator sends it in the keypad's mode.
    void press_keypad(int digit);
    void send_signal(int signal);
    // The window changes its size, as a user's drag does: the kernel tells the program.
    void resize(int width, int height);
    // Reads what the program writes for a while, or until `done` holds.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s);
    void pump_for(std::chrono::milliseconds duration);
    bool wait_for_text(int row, std::string_view text, std::chrono::milliseconds limit = 5s);
    bool wait_for_screen_text(std::string_view text, std::chrono::milliseconds limit = 5s);
    // The exit status once the program has ended.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit = 10s);
    // The same, as a terminal that does not read: what the program writes stays unread.
    std::optional<int> wait_for_exit_unread(std::chrono::milliseconds limit);
    // Reads nothing until the writer `pid` (the program, or a child of the shell that runs it)
    // waits for the terminal to take its output: true once it does, false at the limit.
    bool wait_until_output_stalls(pid_t writer, std::chrono::milliseconds limit = 10s) const;
    // A slow line: at most `bytes` of the program's output are read every `interval`, for
    // `duration` or until the program has ended.
    void read_slowly(std::size_t bytes, std::chrono::milliseconds interval,
                     std::chrono::milliseconds duration);
    // The terminal goes away (its window is closed): the pseudo-terminal's master is closed.
    void hang_up();
    // The program is in reading mode: the terminal's own line handling, echo and signal keys
    // are off.
    bool reading_keys_raw() const;

    Cell cell(int column, int row) const;
    std::string row_text(int row) const;  // UTF-8, blanks at the end dropped
    std::string screen_text() const;      // every row, each ended by \n
    int cursor_column() const;
    int cursor_row() const;
    bool cursor_visible() const { return cursor_visible_; }
    const termios& settings_before() const { return settings_before_; }
    termios settings_now() const;
    // Sets the terminal's settings as another program (a shell) would.
    void set_settings(const termios& settings) const;
    pid_t pid() const { return pid_; }
    // What the ended program used: its CPU time and peak resident memory.
    const rusage& usage() const { return usage_; }
    std::string output() const { return output_; }  // every byte the program wrote

  private:
    static void on_output(const char* bytes, std::size_t length, void* self);
    static int on_property(int property, void* value, void* self);
    void feed(std::string_view bytes);
    bool read_some(std::chrono::milliseconds wait);
    // The emulator's answers, held back as the terminal kind wants, typed once they are due.
    void take_answer_bytes(std::string_view bytes);
    void type_due_answers();
    std::optional<int> exit_code() const;

    bool pressing_ = false;  // the emulator's output is a key pressed, typed at once
    int master_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    rusage usage_{};
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int width_;
    int height_;
    bool cursor_visible_ = true;
    Answering answering_;
    std::chrono::milliseconds answer_delay_;
    std::chrono::milliseconds answer_split_;
    std::string answer_begun_;  // an answer the emulator has not finished writing
    bool position_answered_ = false;
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> answers_due_;
    termios settings_before_{};
    std::string output_;
};

bool same_settings(const termios& first, const termios& second);
// A copy of an executable in a directory that every user may enter, made once per process.
std::string reachable_by_anyone(const std::string& program);

}  // namespace topic_export::testing
