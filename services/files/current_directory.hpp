#pragma once

#include "platform/dos_files.hpp"
#include "services/text/text.hpp"

namespace topic_export {

// The current drive and directory as the DOS form X:\PATH, with a backslash at the end only at
// the root of a drive; on a network share without a drive letter \\SERVER\SHARE\PATH.
TextValue current_directory(platform::DosFiles& dos);

}  // namespace topic_export
