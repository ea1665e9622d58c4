/*
 * Keeps a uniquely named directory for the life of an object, and reads whole files as bytes,
 * where a file that cannot be opened reads as empty.
 */
#include "testing/posix/temporary_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace topic_export::testing {

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "topic-export-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has filled in the XXXXXX in place; canonical resolves symbolic links on the way
    // there.
    path_ = std::filesystem::canonical(pattern);
    // mkdtemp makes the directory for its owner alone.
    chmod(path_.c_str(), 0777);
}

TemporaryDirectory::~TemporaryDirectory() {
    // With an error code remove_all reports a failure without throwing, which a destructor must
    // not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace topic_export::testing
