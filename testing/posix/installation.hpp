#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testing/entries.hpp"
#include "testing/posix/temporary_directory.hpp"

namespace topic_export::testing {

// A MORQ installation written for one test: drive C: stands for a temporary directory that
// holds MORQ (syspaths.cfg, database.cfg), MORQ\DATA (the .DAT files) and START, the directory
// the program starts in, where the listings go.
class TestInstallation {
  public:
    TestInstallation();

    std::filesystem::path morq() const { return root_ / "MORQ"; }
    std::filesystem::path data() const { return root_ / "MORQ" / "DATA"; }
    std::filesystem::path start() const { return root_ / "START"; }
    std::filesystem::path root() const { return root_.path(); }
    // The drive setting that makes C: this installation's directory.
    std::vector<std::string> environment() const;

    void write_paths(const std::string& data_directory = "C:\\MORQ\\DATA");
    void write_topics(const std::vector<std::pair<std::string, char>>& rows);
    void write_data(const std::string& topic, const std::vector<TestEntry>& entries);
    // The paths record, one topic FILES with letter F, and its three entries.
    void write_three_entry_topic();
    std::string listing(const std::string& topic) const;
    bool has_listing(const std::string& topic) const;
    // What a run has written so far of a listing it writes anew: the new file beside the
    // listing while the run writes it, the listing once it took its place.
    std::string written(const std::string& topic) const;
    // The new files a run left beside the listings: none after every ending.
    std::vector<std::string> leftovers() const;

  private:
    TemporaryDirectory root_;
};

}  // namespace topic_export::testing
