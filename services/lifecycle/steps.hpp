#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace topic_export {

// Every step of the program that can fail, in program order: the main flow and the topic
// lookup (with the closing at the normal end), then the topic listing export. A failure report
// names the step by its deliverable's location number.
enum class Step : std::uint8_t {
    take_start_directory,
    ask_install_directory,
    fit_install_directory,
    end_dialogue_line,
    ask_topic_letter,
    fit_topic_letter,
    upper_topic_letter,
    build_paths_name,
    open_paths_file,
    read_paths_record,
    take_data_directory,
    build_topic_table_name,
    open_topic_table,
    topic_table_length,
    topic_table_range,
    read_topic_row,
    match_topic_row,
    export_topic_row,
    close_all_at_end,
    build_data_file_name,
    open_data_file,
    show_data_file_opened,
    data_file_length,
    data_file_range,
    show_entry_count,
    build_listing_name,
    create_listing_file,
    read_entry,
    write_entry_name,
    write_entry_separator,
    write_entry_description,
    end_entry_line,
    show_entry_exported,
    close_data_file,
    close_listing_file,
    show_file_closed,
};

inline constexpr std::size_t step_count = static_cast<std::size_t>(Step::show_file_closed) + 1;

struct StepLocation {
    Step step;
    std::uint16_t location;
};

// A deliverable's location numbers, one per step, listed in step order.
class LocationTable {
  public:
    consteval explicit LocationTable(const std::array<StepLocation, step_count>& entries) {
        for (std::size_t index = 0; index < step_count; ++index) {
            // Listing the steps out of order would silently misname them in reports.
            if (static_cast<std::size_t>(entries[index].step) != index) throw "steps out of order";
            locations_[index] = entries[index].location;
        }
    }
    constexpr std::uint16_t operator[](Step step) const {
        return locations_[static_cast<std::size_t>(step)];
    }

  private:
    std::array<std::uint16_t, step_count> locations_{};
};

}  // namespace topic_export
