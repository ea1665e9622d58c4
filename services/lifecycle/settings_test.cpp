#include "services/lifecycle/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace topic_export {
namespace {

// The plain form of systemd's EnvironmentFile=, as the package's example and an administrator
// write it.
TEST(Settings, AreTheNameValueLinesOfTheFile) {
    const std::vector<Setting> read = settings_of(
        "# the installation morq\n"
        "TOPIC_EXPORT_START=/srv/morq/BBS\n"
        "\n"
        "  TOPIC_EXPORT_DRIVE_C = /srv/morq\r\n"
        "; a comment too\n"
        "TOPIC_EXPORT_INSTALLATION=\"C:\\MORQ\"\n"
        "TOPIC_EXPORT_TOPIC='F'\n"
        "no equals sign here\n"
        "EMPTY=\n"
        "LAST=without its line end");
    const std::vector<Setting> expected{{"TOPIC_EXPORT_START", "/srv/morq/BBS"},
                                        {"TOPIC_EXPORT_DRIVE_C", "/srv/morq"},
                                        {"TOPIC_EXPORT_INSTALLATION", "C:\\MORQ"},
                                        {"TOPIC_EXPORT_TOPIC", "F"},
                                        {"EMPTY", ""},
                                        {"LAST", "without its line end"}};
    EXPECT_EQ(read, expected);
}

// A file that cannot be read, for whatever reason, says why: missing, or a folder.
TEST(Settings, AFileThatCannotBeReadSaysWhy) {
    const auto folder = std::filesystem::temp_directory_path();
    for (const auto& path : {folder / "topic-export-no-such-settings.conf", folder}) {
        std::string error;
        EXPECT_FALSE(read_whole_file(path.string(), error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
}

}  // namespace
}  // namespace topic_export
