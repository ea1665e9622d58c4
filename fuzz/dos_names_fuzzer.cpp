// The DOS-name-to-host-path mapping over arbitrary names: whatever the name, it leads to a
// device, to nowhere, or to a path inside its drive's directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/posix/dos_names.hpp"

namespace {

// A small host tree under a fresh temporary directory, removed again with the object. The current
// location is C:\BBS, so relative names have somewhere to start.
struct Tree {
    Tree() {
        char pattern[] = "/tmp/dos-names-fuzz-XXXXXX";
        // mkdtemp writes the name it chose over the X's, so the pattern has to be a writable
        // array.
        root = mkdtemp(pattern);
        for (const char* directory : {"C/BBS/DATA", "C/Morq", "D"}) {
            std::filesystem::create_directories(root + "/" + directory);
        }
        std::ofstream(root + "/C/BBS/DATA/FILES.DAT") << "x";
        // Drives count from 0 for A, so 2 is C and 3 is D.
        drives.roots[2] = root + "/C";
        drives.roots[3] = root + "/D";
        here.drive = 2;
        here.host_path = {"BBS"};
    }
    ~Tree() { std::filesystem::remove_all(root); }
    std::string root;
    topic_export::platform::DriveMap drives;
    topic_export::platform::DosLocation here;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and shared by the later ones.
    static Tree tree;
    std::string name(reinterpret_cast<const char*>(data), size);
    // The name ends at the first NUL; without one, find gives npos and the whole input stays.
    name = name.substr(0, name.find('\0'));
    const auto found = topic_export::platform::NameResolver(tree.drives).resolve(name, &tree.here);
    // Refused names and devices have no host path to check.
    if (found.error != 0 || found.device != topic_export::platform::DosDevice::none) return 0;
    bool inside = false;
    for (std::size_t drive = 0; drive < tree.drives.roots.size(); ++drive) {
        const std::string& root = tree.drives.roots[drive];
        if (root == "/" || found.path == root || found.path.starts_with(root + "/")) inside = true;
    }
    if (!inside || found.path.find("/../") != std::string::npos) std::abort();
    return 0;
}
