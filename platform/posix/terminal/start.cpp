#include "platform/posix/terminal/start.hpp"

namespace topic_export::platform {

bool take_typed_ahead(const DescriptorLink& link, TerminalInput& input, int width, int height) {
    // The terminal's answers would queue behind all that was typed: where both replies and more
    // are waiting, the program takes the replies alone and asks nothing, so that no answer lands
    // behind the shell's lines.
    int line_ends = 0;
    char before = 0;
    // Where Enter has come as CR LF, the second reply's line feed is taken with its CR.
    const auto replies_wanted = [&] {
        return line_ends < 2 || (before == '\r' && input.enter_brings_line_feed());
    };
    for (std::size_t waiting = link.bytes_waiting(); waiting > 0 && replies_wanted(); --waiting) {
        char byte = 0;
        if (link.read_some(std::span(&byte, 1)).bytes != 1) break;
        if ((byte == '\r' || byte == '\n') && !(before == '\r' && byte == '\n')) ++line_ends;
        before = byte;
        input.take(std::string_view(&byte, 1), width, height, waiting > 1);
    }
    return line_ends >= 2;
}

DialogueStart dialogue_start(CellPosition cursor, int width, int height) {
    // A cursor in the last column follows earlier output that filled its row: the terminal's
    // wrap is pending. On the PC that character had moved the cursor to the next row, and the
    // dialogue starts there, the row's last cell kept.
    if (cursor.column != width || width <= 1) return DialogueStart{cursor};
    // On the bottom row it scrolls up, as the PC's did.
    const bool bottom = cursor.row == height;
    return DialogueStart{CellPosition{1, bottom ? cursor.row : cursor.row + 1}, bottom, true};
}

}  // namespace topic_export::platform
