// The least a Win32 console program can do for the export of one topic, as a yardstick for the
// console: per entry one positioned 582-byte read, the four listing writes, and either one cell
// write of the progress line's row and one scroll of the window (a program that keeps its own
// screen), or, with `plain`, the attribute set once and one WriteConsoleA of each line with the
// console's own scroll (what a plain program does, and leaves the same cells). It starts at an
// Enter, as the export does after its second reply.
//   windows-console-floor DATAFILE LISTING [plain]
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "export/records.hpp"

// The entry's layout as the program reads it.
constexpr int entry_length = topic_export::FileEntry::length;
constexpr std::size_t name_offset = topic_export::FileEntry::file_name_offset;
constexpr std::size_t description_offset = topic_export::FileEntry::description_offset;

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) return 2;
    const bool plain = argc == 4 && std::wstring_view(argv[3]) == L"plain";
    const HANDLE data = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE listing = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (data == INVALID_HANDLE_VALUE || listing == INVALID_HANDLE_VALUE ||
        !GetConsoleScreenBufferInfo(output, &screen)) {
        return 1;
    }
    DWORD written = 0;
    WriteConsoleW(output, L"Enter starts", 12, &written, nullptr);
    for (;;) {
        INPUT_RECORD event{};
        DWORD got = 0;
        if (!ReadConsoleInputW(input, &event, 1, &got)) return 1;
        if (event.EventType == KEY_EVENT && event.Event.KeyEvent.bKeyDown &&
            event.Event.KeyEvent.wVirtualKeyCode == VK_RETURN) {
            break;
        }
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(data, &size);
    const LONGLONG entries = size.QuadPart / entry_length;
    const SMALL_RECT window = screen.srWindow;
    const SMALL_RECT below_top{window.Left, static_cast<SHORT>(window.Top + 1), window.Right,
                               window.Bottom};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = 0x07;
    if (plain) SetConsoleTextAttribute(output, 0x07);
    char entry[entry_length];
    CHAR_INFO row[39];
    std::uint64_t position = 0;
    for (LONGLONG record = 0; record < entries; ++record) {
        OVERLAPPED at{};
        const std::uint64_t offset = static_cast<std::uint64_t>(record) * entry_length;
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD read = 0;
        if (!ReadFile(data, entry, sizeof entry, &read, &at) || read != sizeof entry) return 1;
        const struct {
            const char* bytes;
            DWORD length;
        } parts[] = {
            {entry + name_offset, 12}, {"    ", 4}, {entry + description_offset, 64}, {"\r\n", 2}};
        for (const auto& part : parts) {
            OVERLAPPED where{};
            where.Offset = static_cast<DWORD>(position);
            where.OffsetHigh = static_cast<DWORD>(position >> 32);
            DWORD put = 0;
            if (!WriteFile(listing, part.bytes, part.length, &put, &where)) return 1;
            position += put;
        }
        char line[41];
        std::memcpy(line, "File          ", 14);
        std::memcpy(line + 14, entry + name_offset, 12);
        std::memcpy(line + 26, "   exported  ", 13);
        if (plain) {
            std::memcpy(line + 39, "\r\n", 2);
            WriteConsoleA(output, line, 41, &written, nullptr);
            continue;
        }
        for (int column = 0; column < 39; ++column) {
            row[column].Char.UnicodeChar = static_cast<unsigned char>(line[column]);
            row[column].Attributes = 0x07;
        }
        SMALL_RECT area{window.Left, window.Bottom, static_cast<SHORT>(window.Left + 38),
                        window.Bottom};
        WriteConsoleOutputW(output, row, COORD{39, 1}, COORD{0, 0}, &area);
        ScrollConsoleScreenBufferW(output, &below_top, &window, COORD{window.Left, window.Top},
                                   &blank);
    }
    CloseHandle(listing);
    CloseHandle(data);
    return 0;
}
