#include "platform/dos_components.hpp"

#include <gtest/gtest.h>

namespace topic_export::platform {
namespace {

TEST(TrimComponent, DropsTheBlanksThe83FormIgnores) {
    EXPECT_EQ(trim_component("FILES   .DAT"), "FILES.DAT");
    EXPECT_EQ(trim_component("BBS       "), "BBS");
    EXPECT_EQ(trim_component("README.   "), "README");
    EXPECT_EQ(trim_component("A B.C D "), "A B.C D");
    EXPECT_EQ(trim_component("..  "), "..");
}

TEST(SplitComponents, TakesEitherSeparatorAndSeparatorsInARowAsOne) {
    EXPECT_EQ(split_components("C:\\MORQ//DATA\\\\FILES.DAT"),
              (std::vector<std::string_view>{"C:", "MORQ", "DATA", "FILES.DAT"}));
    EXPECT_EQ(split_components("\\"), std::vector<std::string_view>{});
}

}  // namespace
}  // namespace topic_export::platform
