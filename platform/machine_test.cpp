/*
 * Checks how settings are read from hand-made environment arrays, and that the running host's
 * probe gives a plausible profile. The first two tests depend on nothing outside this code; the
 * last one asks the real machine.
 */
#include "platform/machine.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace topic_export::platform {
namespace {

TEST(EnvironmentSetting, ReadsTheFirstCharacterAfterTheName) {
    struct Case {
        std::vector<const char*> environment;
        std::string_view name;
        std::optional<bool> value;
    };
    const std::vector<Case> cases{
        {{"87=Y"}, "87", true},
        {{"87 T"}, "87", true},
        {{"87=yes"}, "87", true},
        {{"87=t"}, "87", true},
        {{"87=N"}, "87", false},
        {{"87=f"}, "87", false},
        {{"87=x"}, "87", std::nullopt},
        {{"87= "}, "87", std::nullopt},
        {{"87="}, "87", std::nullopt},
        {{"87"}, "87", std::nullopt},
        {{"870=Y"}, "87", std::nullopt},
        {{"X87=Y"}, "87", std::nullopt},
        {{"101KEY=n"}, "101KEY", false},
        {{"101key=Y"}, "101KEY", std::nullopt},
        {{"PATH=/bin", "HERC=T"}, "HERC", true},
        {{}, "VGA", std::nullopt},
    };
    // Each case is copied because the terminating null pointer still has to be added to its list.
    // It must be there before the lookup, which stops only at a match or at that null. In the case
    // without entries it is also the first element, hence the check in the message.
    for (auto test : cases) {
        test.environment.push_back(nullptr);
        EXPECT_EQ(environment_setting(test.environment.data(), test.name), test.value)
            << (test.environment.front() ? test.environment.front() : "(empty)");
    }
}

TEST(EnvironmentSetting, AllFiveSettingsAreKeptInTheProfile) {
    // Yes and no are mixed so that exchanging two neighbouring fields, such as the first two,
    // makes an expectation fail.
    const std::vector<const char*> environment{"87=N",  "CGASNOWCHK=Y", "HERC=T",
                                               "VGA=F", "101KEY=Y",     nullptr};
    const HardwareSettings settings = read_hardware_settings(environment.data());
    EXPECT_EQ(settings.coprocessor, false);
    EXPECT_EQ(settings.cga_snow_check, true);
    EXPECT_EQ(settings.hercules, true);
    EXPECT_EQ(settings.vga, false);
    EXPECT_EQ(settings.enhanced_keyboard, true);
}

TEST(HostMachine, CountsAsAnEightyThreeEightySixUnderDosTwoOrLater) {
    const MachineProfile profile = host_machine().probe();
    EXPECT_GE(profile.dos_major, 2);
    EXPECT_EQ(profile.processor, ProcessorClass::i80386);
    // The memory differs from host to host, so only a lower bound can be checked.
    EXPECT_GT(profile.memory_available, 83'504u);
}

}  // namespace
}  // namespace topic_export::platform
