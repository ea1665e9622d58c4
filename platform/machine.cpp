/*
 * Reads the hardware settings from the environment and puts them, with the memory the caller
 * measured, into a machine profile. The DOS version and processor keep the defaults that
 * MachineProfile gives them.
 */
#include "platform/machine.hpp"

namespace topic_export::platform {

std::optional<bool> environment_setting(const char* const* environment, std::string_view name) {
    if (environment == nullptr) return std::nullopt;
    for (const char* const* entry = environment; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // The entry must be longer than the name, or there is no separator to look at. For the
        // name 87, "870=Y" passes here and is turned away below because a 0 stands where the
        // separator should be.
        if (!text.starts_with(name) || text.size() <= name.size()) continue;
        const char separator = text[name.size()];
        if (separator != '=' && separator != ' ') continue;
        // The first entry that matches decides, even with an empty value; later entries are not
        // looked at.
        if (text.size() == name.size() + 1) return std::nullopt;
        switch (text[name.size() + 1]) {
            case 'Y':
            case 'y':
            case 'T':
            case 't':
                return true;
            case 'N':
            case 'n':
            case 'F':
            case 'f':
                return false;
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

HardwareSettings read_hardware_settings(const char* const* environment) {
    // The values are matched to the fields by position, and all five have the same type, so a
    // changed order would still compile.
    return HardwareSettings{
        environment_setting(environment, "87"),     environment_setting(environment, "CGASNOWCHK"),
        environment_setting(environment, "HERC"),   environment_setting(environment, "VGA"),
        environment_setting(environment, "101KEY"),
    };
}

MachineProfile host_profile(std::uint64_t memory_available, const char* const* environment) {
    MachineProfile profile;
    profile.memory_available = memory_available;
    profile.settings = read_hardware_settings(environment);
    return profile;
}

}  // namespace topic_export::platform
