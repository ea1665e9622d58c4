/*
 * Defines the two deliverables as constants: for each, a name, the memory and processor a machine
 * must have, the refusal shown when the processor falls short, and a location number per step.
 * Start-up compares the machine with the requirements, and the numbers tell a failure report where
 * the flow was. Both tables hold the same steps in the same order and differ only in their
 * numbers.
 */
#include "services/lifecycle/deliverable.hpp"

namespace topic_export {

// LocationTable's constructor runs at compile time and checks that each entry's step equals its
// index, so a swapped or repeated row stops the build. A row left out does too: the entries after
// it shift down by one or, for the last row, the blank entry that fills the array carries step 0.
constinit const Deliverable topic_export_deliverable{
    "topic-export",
    83'504,
    platform::ProcessorClass::i80286,
    "No 80286+",
    LocationTable({{
        {Step::take_start_directory, 243},    {Step::ask_install_directory, 256},
        {Step::fit_install_directory, 262},   {Step::end_dialogue_line, 268},
        {Step::ask_topic_letter, 281},        {Step::fit_topic_letter, 287},
        {Step::upper_topic_letter, 299},      {Step::build_paths_name, 341},
        {Step::open_paths_file, 363},         {Step::read_paths_record, 394},
        {Step::take_data_directory, 405},     {Step::build_topic_table_name, 430},
        {Step::open_topic_table, 448},        {Step::topic_table_length, 468},
        {Step::topic_table_range, 479},       {Step::read_topic_row, 528},
        {Step::match_topic_row, 540},         {Step::export_topic_row, 552},
        {Step::close_all_at_end, 584},        {Step::build_data_file_name, 645},
        {Step::open_data_file, 667},          {Step::show_data_file_opened, 690},
        {Step::data_file_length, 716},        {Step::data_file_range, 727},
        {Step::show_entry_count, 760},        {Step::build_listing_name, 790},
        {Step::create_listing_file, 813},     {Step::read_entry, 858},
        {Step::write_entry_name, 878},        {Step::write_entry_separator, 885},
        {Step::write_entry_description, 899}, {Step::end_entry_line, 903},
        {Step::show_entry_exported, 930},     {Step::close_data_file, 975},
        {Step::close_listing_file, 982},      {Step::show_file_closed, 993},
    }}),
};

// Up to export_topic_row the numbers equal those of topic_export_deliverable. From
// close_all_at_end on they are one lower (583 against 584), and from close_data_file on two lower
// (973 against 975), so rows cannot simply be copied between the tables.
constinit const Deliverable topic_export_386_deliverable{
    "topic-export-386",
    83'488,
    platform::ProcessorClass::i80386,
    "No 80386+",
    LocationTable({{
        {Step::take_start_directory, 243},    {Step::ask_install_directory, 256},
        {Step::fit_install_directory, 262},   {Step::end_dialogue_line, 268},
        {Step::ask_topic_letter, 281},        {Step::fit_topic_letter, 287},
        {Step::upper_topic_letter, 299},      {Step::build_paths_name, 341},
        {Step::open_paths_file, 363},         {Step::read_paths_record, 394},
        {Step::take_data_directory, 405},     {Step::build_topic_table_name, 430},
        {Step::open_topic_table, 448},        {Step::topic_table_length, 468},
        {Step::topic_table_range, 479},       {Step::read_topic_row, 528},
        {Step::match_topic_row, 540},         {Step::export_topic_row, 552},
        {Step::close_all_at_end, 583},        {Step::build_data_file_name, 644},
        {Step::open_data_file, 666},          {Step::show_data_file_opened, 689},
        {Step::data_file_length, 715},        {Step::data_file_range, 726},
        {Step::show_entry_count, 759},        {Step::build_listing_name, 789},
        {Step::create_listing_file, 812},     {Step::read_entry, 857},
        {Step::write_entry_name, 877},        {Step::write_entry_separator, 884},
        {Step::write_entry_description, 898}, {Step::end_entry_line, 902},
        {Step::show_entry_exported, 929},     {Step::close_data_file, 973},
        {Step::close_listing_file, 980},      {Step::show_file_closed, 991},
    }}),
};

}  // namespace topic_export
