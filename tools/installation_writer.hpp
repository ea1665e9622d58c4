#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace topic_export::tools {

// Records of a MORQ installation, built byte for byte: each field is padded with blanks to its
// width (or cut to it); every other byte of a record is zero.
std::string paths_record(std::string_view data_directory);
std::string topic_row(std::string_view file_name, char topic_letter);
std::string file_entry(std::string_view file_name, std::string_view description);

void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace topic_export::tools
