#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace topic_export::platform {

// Whether standard output and standard error were open at the start. A closed standard
// descriptor is held on /dev/null, so that no descriptor the program opens takes its number (and
// is then taken for standard input or output); a closed standard input reads as one at its end.
struct StandardDescriptors {
    bool output_open;
    bool error_open;
};
StandardDescriptors hold_standard_descriptors();

// Standard output, checked to the end: the first write that fails is kept, and nothing more is
// tried after it.
class StandardOutput {
  public:
    explicit StandardOutput(bool open);
    void write(std::string_view bytes);
    std::optional<std::string> failure() const;

  private:
    int failure_;
};

// Standard input for a run without a terminal: waits for more, or for a break request
// (nothing). A seekable input is read a byte at a time, so that what the replies leave stays
// in place for whoever reads it next. An empty text is the end of the input.
std::optional<std::string> read_unattended();
// Whether `fd` is the journal's stream that systemd gave the service (JOURNAL_STREAM names its
// device and inode): its lines may then begin with their priority, "<3>" for err.
bool is_journal_stream(int fd);

// The error of the read that ended standard input; nothing where it simply ended.
std::optional<std::string> standard_input_failure();

}  // namespace topic_export::platform
