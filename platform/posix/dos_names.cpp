/*
 * Turns DOS names into host paths and host directories into DOS ones. A DriveMap gives each of the
 * 26 drives a host directory as its root, and locate picks the drive whose root lies closest above
 * a given directory. NameResolver::resolve walks a parsed name from the drive's root or the
 * working directory, and step_into has find_entry match a component with what is on the disk,
 * whatever its case. Directory listings are kept between lookups, so a file made on the host has
 * to be told to note_created.
 */
#include "platform/posix/dos_names.hpp"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "platform/cp437.hpp"
#include "platform/dos_components.hpp"

namespace topic_export::platform {
namespace {

constexpr std::uint16_t path_not_found = dos_codes::path_not_found;

// A component of the host path that has no code page 437 form shows as this byte; it is a
// wildcard for DOS, so a name built on such a directory is refused rather than misdirected.
constexpr char unmapped_character = '?';

// locate compares roots as text, so a root is kept with its links resolved and no slash at its
// end: an existing "/data/dos/" becomes "/data/dos". A path that realpath cannot resolve stays as
// given, less those slashes.
std::string normal_root(std::string root) {
    if (root.empty()) return "/";
    if (char* real = realpath(root.c_str(), nullptr)) {
        root = real;
        std::free(real);
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// The root must not be empty. A slash is added only where none stands, so "/" with "a" and "b"
// gives "/a/b".
std::string join_host(const std::string& root, const std::vector<std::string>& components) {
    std::string path = root;
    for (const auto& component : components) {
        if (path.back() != '/') path += '/';
        path += component;
    }
    return path;
}

// stat follows links, so a link to a directory can be walked through.
bool is_directory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// lstat does not follow links, so a link whose target is gone still counts as present. The error
// is set on failure only.
bool present(const std::string& path, int& host_error) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) return true;
    host_error = errno;
    return false;
}

// Host failures of a lookup that say the way does not go on: path not found.
bool leads_nowhere(int host_error) {
    return host_error == ENOTDIR || host_error == ENAMETOOLONG || host_error == ELOOP ||
           host_error == ENOENT;
}

}  // namespace

DriveMap::DriveMap() {
    roots.fill("/");
}

DriveMap DriveMap::from_environment() {
    DriveMap drives;
    for (std::size_t drive = 0; drive < drives.roots.size(); ++drive) {
        const std::string setting =
            std::string("TOPIC_EXPORT_DRIVE_") + static_cast<char>('A' + drive);
        // A variable set to nothing counts as not set, and the drive keeps "/".
        if (const char* value = std::getenv(setting.c_str()); value != nullptr && *value != '\0') {
            drives.roots[drive] = normal_root(value);
        }
    }
    return drives;
}

DosLocation locate(const DriveMap& drives, std::string_view host_directory) {
    // C is tried first so that it wins a tie, then A to Z.
    std::array<std::uint8_t, 26> order{};
    order[0] = 2;
    for (std::uint8_t drive = 0, next = 1; drive < 26; ++drive) {
        if (drive != 2) order[next++] = drive;
    }
    DosLocation best;
    std::size_t best_length = 0;
    bool found = false;
    for (std::uint8_t drive : order) {
        const std::string& root = drives.roots[drive];
        // The slash after the root is checked so that "/data/dosx" does not pass for a directory
        // inside "/data/dos".
        const bool inside =
            root == "/" || host_directory == root ||
            (host_directory.starts_with(root) && host_directory.size() > root.size() &&
             host_directory[root.size()] == '/');
        // Only a strictly longer root replaces the one found. With D at "/data" and the others at
        // "/", "/data/games" is first given to C with length 1, then to D with length 5; "/home"
        // stays with C.
        if (!inside || (found && root.size() <= best_length)) continue;
        found = true;
        best_length = root.size();
        best.drive = drive;
        best.host_path.clear();
        for (auto part : split_components(host_directory.substr(root == "/" ? 0 : root.size()))) {
            best.host_path.emplace_back(part);
        }
    }
    return best;
}

// The result has neither drive letter nor leading backslash, and is empty for the drive's root.
std::string dos_directory(const DosLocation& location) {
    std::string directory;
    for (const auto& component : location.host_path) {
        if (!directory.empty()) directory += '\\';
        directory += utf8_to_cp437(component, unmapped_character);
    }
    return directory;
}

// Tries the name as given, then in upper case, and only then the directory's listing, which finds
// the mixed spellings. An Entry with no name and no error means that nothing matches.
NameResolver::Entry NameResolver::find_entry(const std::string& directory,
                                             const std::string& wanted) {
    const std::string prefix = directory.back() == '/' ? directory : directory + "/";
    int host_error = 0;
    const std::string upper = fold_name_case(wanted);
    for (const std::string* form : {&wanted, &upper}) {
        if (form == &upper && upper == wanted) break;  // asked already
        if (present(prefix + *form, host_error)) return Entry{*form};
        // This spelling is missing, but another may exist.
        if (host_error == ENOENT) continue;
        if (leads_nowhere(host_error)) return Entry{std::nullopt, path_not_found};
        return Entry{std::nullopt, 0, host_error};
    }

    auto kept = listings_.find(directory);
    if (kept == listings_.end()) {
        std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(directory.c_str()), closedir);
        if (!listing) {
            const int failure = errno;
            if (failure == EACCES) {
                // Entered but not listed: only names asked for directly can be found.
                const std::string lower = lower_name_case(wanted);
                if (present(prefix + lower, host_error)) return Entry{lower};
                return Entry{};
            }
            if (leads_nowhere(failure)) return Entry{std::nullopt, path_not_found};
            return Entry{std::nullopt, 0, failure};
        }
        std::map<std::string, std::string> entries;
        while (const dirent* entry = readdir(listing.get())) {
            const std::string_view entry_name(entry->d_name);
            if (entry_name == "." || entry_name == "..") continue;
            // Host names that differ only in case share one key. The smaller in byte order is
            // kept, "Readme.txt" before "readme.txt", so the choice does not hang on the order
            // readdir gives.
            auto [at, added] = entries.try_emplace(fold_name_case(entry_name), entry_name);
            if (!added && entry_name < at->second) at->second = std::string(entry_name);
        }
        kept = listings_.emplace(directory, std::move(entries)).first;
    }
    const auto found = kept->second.find(upper);
    if (found == kept->second.end()) return Entry{};
    return Entry{found->second};
}

// Without this, a name in mixed case made after its directory was listed would not be found under
// another spelling. A directory not yet listed needs nothing, as its first listing reads the disk.
// The path must spell the directory as join_host does, since that text is the key.
void NameResolver::note_created(const std::string& host_path) {
    const std::size_t slash = host_path.rfind('/');
    if (slash == std::string::npos) return;
    const std::string directory = slash == 0 ? "/" : host_path.substr(0, slash);
    const auto kept = listings_.find(directory);
    if (kept == listings_.end()) return;
    const std::string name = host_path.substr(slash + 1);
    auto [at, added] = kept->second.try_emplace(fold_name_case(name), name);
    if (!added && name < at->second) at->second = name;
}

// While the walk follows the working directory's own path, its host spelling is taken without a
// lookup. With the working directory at "data/Games" and "data" walked, "GAMES" gives "Games" even
// if a "GAMES" stands beside it. The size test comes first, as it keeps both the comparison and
// the index below within the path.
std::optional<std::string> NameResolver::working_spelling(const DosLocation* here,
                                                          const std::vector<std::string>& host_path,
                                                          const std::string& component) {
    if (here == nullptr || host_path.size() >= here->host_path.size() ||
        !std::equal(host_path.begin(), host_path.end(), here->host_path.begin())) {
        return std::nullopt;
    }
    const std::string& on_the_way = here->host_path[host_path.size()];
    if (fold_name_case(trim_component(utf8_to_cp437(on_the_way, unmapped_character))) !=
        fold_name_case(component)) {
        return std::nullopt;
    }
    return on_the_way;
}

// Adds one component to the path, or returns false with the error in the result. A missing last
// component is no error: it is added as asked for with exists false, so that a file can be created
// there. Any earlier one must be a directory.
bool NameResolver::step_into(const std::string& root, std::vector<std::string>& host_path,
                             const std::string& component, bool last, HostName& result) {
    const std::string directory = join_host(root, host_path);
    const std::string wanted = cp437_to_utf8(component);
    const Entry entry = find_entry(directory, wanted);
    if (entry.error != 0 || entry.host_error != 0) {
        result.error = entry.error;
        result.host_error = entry.host_error;
        return false;
    }
    if (last) {
        result.exists = entry.name.has_value();
        host_path.push_back(entry.name.value_or(wanted));
        return true;
    }
    if (!entry.name || !is_directory(join_host(directory, {*entry.name}))) {
        result.error = path_not_found;
        return false;
    }
    host_path.push_back(*entry.name);
    return true;
}

HostName NameResolver::resolve(std::string_view name, const DosLocation* current) {
    HostName result;
    const DosName parsed = parse_dos_name(name);
    // This error is taken before the others because the drive indexes the roots below.
    if (parsed.error == dos_codes::invalid_drive) {
        result.error = parsed.error;
        return result;
    }
    const std::uint8_t drive = parsed.drive.value_or(current != nullptr ? current->drive : 2);
    const std::string& root = drives_.roots[drive];
    // The working directory, when the name is on its drive.
    const DosLocation* here = current != nullptr && current->drive == drive ? current : nullptr;
    std::vector<std::string> host_path;
    if (!parsed.from_root) {
        // A relative name on a drive other than the working directory's starts at that drive's
        // root. With no working directory at all, a relative name fails even if it names a drive.
        if (here == nullptr && (!parsed.drive || current == nullptr)) {
            result.error = path_not_found;  // relative to a working directory that is gone
            return result;
        }
        if (here != nullptr) host_path = here->host_path;
    }
    if (parsed.error != 0) {
        result.error = parsed.error;
        return result;
    }

    const auto& parts = parsed.components;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const std::string& component = parts[index];
        const bool last = index + 1 == parts.size();
        if (component == ".") continue;
        if (component == "..") {
            // At the drive's root ".." stays there. The step is taken on the path's text, so it
            // leaves a linked directory by the way it was entered.
            if (!host_path.empty()) host_path.pop_back();
            continue;
        }
        // Tested after the directories before it were walked, so a device behind a missing
        // directory is path not found. The result then has no path.
        if (last && parsed.device != DosDevice::none) {
            result.device = parsed.device;
            return result;
        }
        // The last component always goes to the lookup, which sets whether it exists.
        if (!last) {
            if (const auto spelled = working_spelling(here, host_path, component)) {
                host_path.push_back(*spelled);
                continue;
            }
        }
        if (!step_into(root, host_path, component, last, result)) return result;
    }
    // A name that ends in "." or ".." names a directory.
    if (parts.back() == "." || parts.back() == "..") result.exists = true;
    result.path = join_host(root, host_path);
    return result;
}

}  // namespace topic_export::platform
