#include "platform/posix/listing_replacement.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace topic_export::platform {
namespace {

// The file a path names at last, through the user's own symbolic links (the path itself where
// it is no link, which costs one look).
std::optional<std::string> resolved(const std::string& path) {
    struct stat named {};
    if (lstat(path.c_str(), &named) != 0) return std::nullopt;
    if (!S_ISLNK(named.st_mode)) return path;
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

// A file left beside the listing by a run that never ended (a power cut, SIGKILL) goes; one
// another run is writing now stays, and this run writes in place.
bool clear_leftover(const std::string& temporary) {
    struct stat left {};
    if (lstat(temporary.c_str(), &left) != 0) return errno == ENOENT;
    if (S_ISREG(left.st_mode)) {
        const int fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        const bool in_use = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (!in_use && unlink(temporary.c_str()) != 0) {
            ::close(fd);
            return false;
        }
        ::close(fd);
        return !in_use;
    }
    return S_ISLNK(left.st_mode) && unlink(temporary.c_str()) == 0;
}

}  // namespace

std::string ListingReplacement::name_beside(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, base) + "." + target.substr(base) + ".topic-export-new";
}

std::optional<ListingReplacement> ListingReplacement::begin(int listing, const std::string& path,
                                                            bool created) {
    struct stat info {};
    if (fstat(listing, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        return std::nullopt;
    }
    const auto target = resolved(path);
    if (!target) return std::nullopt;
    const std::string temporary = name_beside(*target);
    if (!clear_leftover(temporary)) return std::nullopt;
    const int bytes =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (bytes < 0) return std::nullopt;  // a folder that takes no new file
    flock(bytes, LOCK_EX | LOCK_NB);
    // The listing's mode and owner, before a byte is written.
    const bool owner_kept = (info.st_uid == geteuid() && info.st_gid == getegid()) ||
                            fchown(bytes, info.st_uid, info.st_gid) == 0;
    if (!owner_kept || fchmod(bytes, info.st_mode & 07777) != 0) {
        ::close(bytes);
        unlink(temporary.c_str());
        return std::nullopt;
    }
    return ListingReplacement(listing, bytes, *target, temporary, created);
}

ListingReplacement::ListingReplacement(ListingReplacement&& other) noexcept
    : listing_(other.listing_),
      bytes_(other.bytes_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      created_(other.created_) {
    other.listing_ = -1;
    other.bytes_ = -1;
}

ListingReplacement::~ListingReplacement() {
    if (bytes_ >= 0) abandon();
}

void ListingReplacement::close_both() {
    if (bytes_ >= 0) ::close(bytes_);
    if (listing_ >= 0) ::close(listing_);
    bytes_ = -1;
    listing_ = -1;
}

int ListingReplacement::commit() {
    // A close that fails (a file system that writes at the close) leaves the bytes unsure.
    const int closed = ::close(bytes_);
    bytes_ = -1;
    if ((closed != 0 && errno != EINTR) || rename(temporary_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        unlink(temporary_.c_str());
        close_both();
        return error;
    }
    close_both();
    return 0;
}

void ListingReplacement::abandon() {
    unlink(temporary_.c_str());
    // A listing this run made is still the empty file it made: it goes too.
    struct stat made {};
    struct stat named {};
    if (created_ && fstat(listing_, &made) == 0 && made.st_size == 0 &&
        lstat(target_.c_str(), &named) == 0 && named.st_ino == made.st_ino &&
        named.st_dev == made.st_dev) {
        unlink(target_.c_str());
    }
    close_both();
}

}  // namespace topic_export::platform
