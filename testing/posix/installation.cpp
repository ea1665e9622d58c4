/*
 * Builds a small directory tree in a temporary directory, fills it with configuration and data
 * files, and reads back what a run put into its start directory. The constructor makes the
 * directories, so the write methods can follow in whichever order a test needs. Finished listings
 * and the files still being written are told apart by name alone.
 */
#include "testing/posix/installation.hpp"

#include <sys/stat.h>

#include "tools/installation_writer.hpp"

namespace topic_export::testing {

TestInstallation::TestInstallation() {
    std::filesystem::create_directories(data());
    std::filesystem::create_directories(start());
    // The mode of a new directory is cut by the umask, so it is set afterwards; a program run as
    // another user can then create files here.
    for (const auto& directory : {morq(), data(), start()}) chmod(directory.c_str(), 0777);
}

std::vector<std::string> TestInstallation::environment() const {
    return {"TOPIC_EXPORT_DRIVE_C=" + root_.path().string()};
}

void TestInstallation::write_paths(const std::string& data_directory) {
    tools::write_file(morq() / "syspaths.cfg", tools::paths_record(data_directory));
}

void TestInstallation::write_topics(const std::vector<std::pair<std::string, char>>& rows) {
    std::string table;
    for (const auto& [name, letter] : rows) table += tools::topic_row(name, letter);
    tools::write_file(morq() / "database.cfg", table);
}

void TestInstallation::write_data(const std::string& topic, const std::vector<TestEntry>& entries) {
    tools::write_file(data() / (topic + ".DAT"), data_file_of(entries));
}

void TestInstallation::write_three_entry_topic() {
    write_paths();
    write_topics({{"FILES", 'F'}});
    write_data("FILES", three_entries());
}

std::string TestInstallation::listing(const std::string& topic) const {
    return read_file(start() / (topic + ".BBS"));
}

bool TestInstallation::has_listing(const std::string& topic) const {
    return std::filesystem::exists(start() / (topic + ".BBS"));
}

std::string TestInstallation::written(const std::string& topic) const {
    // For topic FILES this is .FILES.BBS.topic-export-new. While it exists it wins over FILES.BBS,
    // which may still be an earlier run's listing.
    const auto beside = start() / ("." + topic + ".BBS.topic-export-new");
    return std::filesystem::exists(beside) ? read_file(beside) : listing(topic);
}

std::vector<std::string> TestInstallation::leftovers() const {
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(start())) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".topic-export-new")) left.push_back(name);
    }
    return left;
}

}  // namespace topic_export::testing
