// Microbenchmarks of the console's write path and of the DOS-name-to-host-path mapping.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/cp437.hpp"
#include "platform/posix/dos_names.hpp"
#include "platform/posix/terminal/cells_screen.hpp"
#include "platform/posix/terminal/terminal.hpp"
#include "services/console/console.hpp"
#include "testing/memory_console.hpp"
#include "testing/posix/temporary_directory.hpp"

namespace {

using namespace topic_export;

// The screen line of one exported entry, as the export prints it.
void print_entry_line(Console& console, const TextValue& name) {
    // Static, so the loop times printing and not the building of these texts. Zones are 14 columns
    // wide: the name starts in column 15 and fills 12, so the next zone starts at 29.
    static const TextValue file_heading("File ");
    static const TextValue exported(" exported");
    console.print_text(file_heading);
    console.next_zone();
    console.print_text(name);
    console.next_zone();
    console.print_text(exported);
    console.end_line();
}

// Has no terminal behind it; what BM_EntryLineOnTerminal takes beyond this is the cost of cell
// output and the pseudo-terminal.
void BM_EntryLineOnMemoryScreen(benchmark::State& state) {
    testing::MemoryScreen screen(80, 25, {1, 25});
    testing::ScriptedKeyboard keyboard({});
    Console console(screen, keyboard);
    const TextValue name("README.TXT  ");
    for (auto _ : state) print_entry_line(console, name);
}
BENCHMARK(BM_EntryLineOnMemoryScreen);

// A pseudo-terminal whose other end is read and dropped, answering the cursor question.
class DrainedTerminal {
  public:
    DrainedTerminal() {
        winsize size{25, 80, 0, 0};
        openpty(&master_, &slave_, nullptr, nullptr, &size);
        // Must run before open_on below, so that a cursor question asked while opening finds its
        // answer.
        drain_ = std::thread([this] {
            char chunk[65536];
            while (!stop_) {
                pollfd waiting{master_, POLLIN, 0};
                // The 20 ms limit lets an idle thread come back to check stop_.
                if (poll(&waiting, 1, 20) <= 0) continue;
                const ssize_t got = read(master_, chunk, sizeof chunk);
                if (got > 0 &&
                    std::string_view(chunk, static_cast<std::size_t>(got)).find("\x1b[6n") !=
                        std::string_view::npos) {
                    // Reports row 25, column 1: the bottom row, where a line end scrolls.
                    [[maybe_unused]] auto ignored = write(master_, "\x1b[25;1R", 7);
                }
            }
        });
        terminal_ = platform::PosixTerminal::open_on(slave_, true, platform::OutputKind::cells);
    }
    ~DrainedTerminal() {
        // The terminal goes first, while its output is still being read; master_ is closed only
        // after the join, because the thread uses it.
        terminal_.reset();
        stop_ = true;
        drain_.join();
        close(master_);
    }
    platform::PosixTerminal& terminal() { return *terminal_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread drain_;
    std::unique_ptr<platform::PosixTerminal> terminal_;
};

void BM_EntryLineOnTerminal(benchmark::State& state) {
    DrainedTerminal drained;
    platform::CellsScreen screen(drained.terminal());
    Console console(screen, drained.terminal());
    // Done once, outside the timed loop.
    console.hide_cursor();
    const TextValue name("README.TXT  ");
    for (auto _ : state) print_entry_line(console, name);
}
BENCHMARK(BM_EntryLineOnTerminal);

void BM_ResolveDosName(benchmark::State& state) {
    testing::TemporaryDirectory temp;
    std::filesystem::create_directories(temp / "MORQ" / "DATA");
    for (int file = 0; file < 50; ++file) {
        std::ofstream(temp / "MORQ" / "DATA" / ("TOPIC" + std::to_string(file) + ".DAT")) << "x";
    }
    platform::DriveMap drives;
    drives.roots[2] = temp.path().string();
    platform::DosLocation here;
    // The path is blank-padded to 40 characters (12 + 28) and the name to 8, while the file on
    // disk is TOPIC42.DAT: the blanks have to be dropped to find it among 50 neighbours.
    const std::string name = "C:\\MORQ\\DATA" + std::string(28, ' ') + "\\TOPIC42 .DAT";
    // Shared by all iterations, so anything it keeps between calls benefits the later ones.
    platform::NameResolver names(drives);
    for (auto _ : state) benchmark::DoNotOptimize(names.resolve(name, &here));
}
BENCHMARK(BM_ResolveDosName);

void BM_Cp437NameToUtf8(benchmark::State& state) {
    // The literal is split because a hex escape takes in every hex digit after it, here A and F.
    // Three of the 18 bytes lie above 0x7F and need two bytes each in UTF-8, 21 in all.
    const std::string name =
        "C:\\M\x9aLLER\\\x87"
        "AF\x82.TXT";
    for (auto _ : state) benchmark::DoNotOptimize(platform::cp437_to_utf8(name));
}
BENCHMARK(BM_Cp437NameToUtf8);

}  // namespace
