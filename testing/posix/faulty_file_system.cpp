// Serves a FUSE file system with two fixed files from callbacks inside the test process. mount
// builds the callback table, mounts it and gives the event loop a thread of its own; from then on
// other programs' system calls arrive as callbacks on that thread. The callbacks go by the path
// alone and keep no state, so nothing written is stored. The destructor has to end the loop and
// join the thread before it frees the FUSE handle.
#define FUSE_USE_VERSION 31
#include "testing/posix/faulty_file_system.hpp"

#include <fuse3/fuse.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace topic_export::testing {
namespace {

constexpr const char* faulty_file = "/FAULT.DAT";
constexpr const char* quota_file = "/QUOTA.BBS";

int get_attributes(const char* path, struct stat* info, fuse_file_info*) {
    std::memset(info, 0, sizeof *info);
    if (std::strcmp(path, "/") == 0) {
        info->st_mode = S_IFDIR | 0777;
        info->st_nlink = 2;
        return 0;
    }
    if (std::strcmp(path, faulty_file) == 0 || std::strcmp(path, quota_file) == 0) {
        info->st_mode = S_IFREG | 0666;
        info->st_nlink = 1;
        // FAULT.DAT reports 3 * 582 = 1746 bytes, so a program that looks at the size first
        // expects data and meets the error at the read.
        info->st_size = std::strcmp(path, faulty_file) == 0
                            ? static_cast<off_t>(FaultyFileSystem::file_length)
                            : 0;
        return 0;
    }
    return -ENOENT;
}

int read_directory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                   fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    // The constants start with the slash of a full path, but a directory entry is a bare name, so
    // + 1 skips it.
    fill(buffer, faulty_file + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, quota_file + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

int open_file(const char* path, fuse_file_info* file) {
    if (std::strcmp(path, faulty_file) != 0 && std::strcmp(path, quota_file) != 0) return -ENOENT;
    file->direct_io = 1;  // every read reaches this file system, none is served from a cache
    return 0;
}

int read_file(const char*, char*, std::size_t, off_t, fuse_file_info*) {
    return -EIO;
}

// A write to FAULT.DAT claims full success, though the bytes are dropped.
int write_file(const char* path, const char*, std::size_t size, off_t, fuse_file_info*) {
    if (std::strcmp(path, quota_file) == 0) return -EDQUOT;
    return static_cast<int>(size);
}

// Succeeds without effect, so a program that empties QUOTA.BBS before writing still gets as far as
// the write and its quota error.
int truncate_file(const char*, off_t, fuse_file_info*) {
    return 0;
}

}  // namespace

struct FaultyFileSystem::Session {
    fuse* handle = nullptr;
    std::thread loop;
};

std::unique_ptr<FaultyFileSystem> FaultyFileSystem::mount(
    const std::filesystem::path& mount_point) {
    static const fuse_operations operations = [] {
        fuse_operations set{};
        set.getattr = get_attributes;
        set.readdir = read_directory;
        set.open = open_file;
        set.read = read_file;
        set.write = write_file;
        set.truncate = truncate_file;
        return set;
    }();
    // Without allow_other, FUSE admits only the user who mounted, and a program run as another
    // user could not reach the files.
    const char* arguments[] = {"faulty-file-system", "-o", "allow_other"};
    fuse_args args = FUSE_ARGS_INIT(3, const_cast<char**>(arguments));
    fuse* handle = fuse_new(&args, &operations, sizeof operations, nullptr);
    fuse_opt_free_args(&args);
    if (handle == nullptr) return nullptr;
    if (fuse_mount(handle, mount_point.c_str()) != 0) {
        fuse_destroy(handle);
        return nullptr;
    }
    std::unique_ptr<FaultyFileSystem> mounted(new FaultyFileSystem());
    mounted->session_ = std::make_unique<Session>();
    mounted->session_->handle = handle;
    mounted->session_->loop = std::thread([handle] { fuse_loop(handle); });
    return mounted;
}

FaultyFileSystem::~FaultyFileSystem() {
    // fuse_exit only sets a flag that the loop checks between requests; the unmount wakes a loop
    // that is waiting for one, so that the join can finish.
    fuse_exit(session_->handle);
    fuse_unmount(session_->handle);
    session_->loop.join();
    fuse_destroy(session_->handle);
}

}  // namespace topic_export::testing
