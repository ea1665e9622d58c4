#pragma once

#include <string>
#include <string_view>

#include "platform/dos_components.hpp"

namespace topic_export::platform {

// A DOS name as Windows takes it: its drive, share or root and its components as they were
// taken apart, the bytes as UTF-16. The directory form leaves out the last component: empty for
// a name in the current directory, "M:" for one in that drive's current directory.
std::wstring windows_path_of(const DosName& name);
std::wstring windows_directory_of(const DosName& name);

// Whether Windows takes a last component for one of its own devices that DOS did not have
// (COM5, LPT9, CONIN$): such a name reaches its file only in the full \\?\ form.
bool reserved_on_windows(std::string_view component);

}  // namespace topic_export::platform
