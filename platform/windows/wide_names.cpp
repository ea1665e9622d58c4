/*
 * Spells a parsed DosName as a Windows path and recognises Windows' device names. The path is put
 * together in code page 437 bytes and converted once at the end; the full and the directory form
 * differ in how many components they join.
 */
#include "platform/windows/wide_names.hpp"

#include "platform/dos_components.hpp"
#include "platform/windows/wide_glyphs.hpp"

namespace topic_export::platform {
namespace {

std::wstring joined(const DosName& name, std::size_t count) {
    std::string path;
    if (name.network) {
        path = "\\\\";
    } else {
        // The drive is a number counted from A: 12 gives "M:". Without from_root no backslash
        // follows, so "M:FILES.DAT" stays relative to that drive's current directory.
        if (name.drive) path = {static_cast<char>('A' + *name.drive), ':'};
        if (name.from_root) path.push_back('\\');
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (index > 0) path.push_back('\\');
        path += name.components[index];
    }
    return wide_of_cp437(path);
}

}  // namespace

std::wstring windows_path_of(const DosName& name) {
    return joined(name, name.components.size());
}

std::wstring windows_directory_of(const DosName& name) {
    // With no components, size() - 1 would wrap round to a huge count.
    return joined(name, name.components.empty() ? 0 : name.components.size() - 1);
}

bool reserved_on_windows(std::string_view component) {
    const std::string base = fold_name_case(component.substr(0, component.find('.')));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$") {
        return true;
    }
    // Exactly four characters: "COM5" is a device, "COM10" is not.
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
           base[3] >= '0' && base[3] <= '9';
}

}  // namespace topic_export::platform
