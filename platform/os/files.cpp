/*
 * Reads, writes, lists and copies files, reporting failure through a result and an optional reason
 * text. Both writers share one path: fill a temporary file beside the target, set its mode and
 * flush it, then move it to the final name and sync the folder. Until that move the target keeps
 * its old content, and any earlier failure lets the temporary file's destructor remove what was
 * written. Reading and copying compare against the file's size at open to notice changes on the
 * way.
 */
#include "platform/os/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/os/temp_files.h"

namespace vxr {

namespace fs = std::filesystem;

namespace {

// Returns false so that callers can report and leave in one statement; a null reason is allowed.
bool fail(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return false;
}

// Reads errno at once, so it must be called before anything else can change it.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A temporary file beside the target; removed unless it was renamed into place.
struct TempFile {
    // Each member is cleared once its resource has been dealt with elsewhere: fd at -1 means
    // nothing to close, an empty path means nothing to unlink.
    int fd = -1;
    std::string path;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

fs::path folder_of(const fs::path& target) {
    // A bare name such as "a.txt" has no parent path, and an empty path cannot be opened as a
    // folder.
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

bool open_temp(const fs::path& target, TempFile& t, std::string* reason) {
    std::string tmpl = temp_template(target);
    // mkostemp writes the chosen name into the template itself, so tmpl holds the real path
    // afterwards. The path is stored only on success, so a failure leaves nothing to unlink.
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return fail(reason, errno_text("cannot create a temporary file"));
    t.fd = fd;
    t.path = tmpl;
    return true;
}

bool write_all(int fd, const char* p, std::size_t n, std::string* reason) {
    while (n > 0) {
        // A write may take fewer bytes than asked, so the loop moves on by what was accepted; one
        // interrupted by a signal is simply repeated.
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail(reason, errno_text("write failed"));
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The process's umask, read without changing it (umask() itself would race with other threads).
mode_t current_umask() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        // The value follows the six characters of "Umask:" in octal; strtoul skips the blanks
        // between them.
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

mode_t mode_for(const fs::path& target, FileMode mode) {
    if (mode == FileMode::OWNER_ONLY) return 0600;
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;  // keep it
    // With a umask of 022 a new file gets 0666 & ~022 = 0644.
    return 0666 & ~current_umask();
}

// Mode, flush to the disk, close; the data is durable before the rename makes it visible.
bool seal(TempFile& t, mode_t mode, std::string* reason) {
    // mkostemp creates the file as 0600, so the wanted mode has to be set explicitly.
    if (::fchmod(t.fd, mode) != 0) return fail(reason, errno_text("chmod failed"));
    if (::fsync(t.fd) != 0) return fail(reason, errno_text("fsync failed"));
    int fd = t.fd;
    // Given up before the close, so that the destructor does not close the same number again if
    // the close reports an error.
    t.fd = -1;
    if (::close(fd) != 0) return fail(reason, errno_text("close failed"));
    return true;
}

// The rename is an entry in the folder, which needs its own flush to survive a power cut. Failure
// is ignored, since the file is already in place.
void sync_folder(const fs::path& target) {
    int dfd = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    ::fsync(dfd);
    ::close(dfd);
}

}  // namespace

bool write_file_atomic(const fs::path& path, const std::string& bytes, FileMode mode, std::string* reason) {
    // A path ending in a slash, such as "dir/", has no file name to write to.
    if (path.filename().empty()) return fail(reason, "no file name");
    TempFile t;
    if (!open_temp(path, t, reason)) return false;
    if (!write_all(t.fd, bytes.data(), bytes.size(), reason)) return false;
    // The mode is worked out before the rename, while an older file at the path can still be asked
    // for its own.
    if (!seal(t, mode_for(path, mode), reason)) return false;
    if (::rename(t.path.c_str(), path.c_str()) != 0) return fail(reason, errno_text("rename failed"));
    // The temporary name no longer exists; clearing it keeps the destructor from unlinking it.
    t.path.clear();
    sync_folder(path);
    return true;
}

bool read_file(const fs::path& path, std::string& out, std::string* reason, std::size_t max_bytes) {
    // Non-blocking, so a pipe in the file's place never holds the open; the type check refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(reason, errno_text("cannot open"));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0) return fail(reason, errno_text("cannot read"));
    if (!S_ISREG(st.st_mode)) return fail(reason, "not a regular file");
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return fail(reason, "file too large");
    std::string bytes;
    // The size seen and one byte more, so a file that grew meanwhile is still caught by the cap.
    std::size_t block = static_cast<std::size_t>(st.st_size) + 1;
    for (;;) {
        const std::size_t had = bytes.size();
        // Grown before the read and cut back to the bytes received after it. A 10-byte file is
        // read with block 11, giving 10 bytes, then with 65536, giving 0, which ends the loop.
        bytes.resize(had + block);
        ssize_t n = ::read(fd, bytes.data() + had, block);
        if (n < 0 && errno == EINTR) {
            bytes.resize(had);
            continue;
        }
        if (n < 0) return fail(reason, errno_text("read failed"));
        bytes.resize(had + static_cast<std::size_t>(n));
        if (bytes.size() > max_bytes) return fail(reason, "file too large");
        if (n == 0) break;
        block = 1u << 16;
    }
    // The caller's string is replaced only here, so any failure leaves it as it was.
    out = std::move(bytes);
    return true;
}

DirListing list_dir(const fs::path& folder) {
    DirListing l;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        l.reason = ec.message();
        return l;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        DirEntry e;
        e.name = it->path().filename().string();
        // Kept apart from ec, so that one entry that cannot be examined does not end the listing;
        // its size is then 0.
        std::error_code sec;
        e.is_dir = it->is_directory(sec);
        if (!e.is_dir) {
            auto size = it->file_size(sec);
            e.size = sec ? 0 : size;
        }
        l.entries.push_back(std::move(e));
    }
    // A failed increment also ends the loop, so the error is checked here; a partial listing is
    // dropped, not returned as complete.
    if (ec) {
        l.reason = ec.message();
        l.entries.clear();
        return l;
    }
    // std::string compares as unsigned bytes, so the order does not depend on the locale.
    std::sort(l.entries.begin(), l.entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    l.ok = true;
    return l;
}

bool copy_file(const fs::path& from, const fs::path& to, CopyMode mode, std::string* reason) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(reason, errno_text("cannot open the source"));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } close_in{in};
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) return fail(reason, "the source is not a file");
    // Spares copying the data when the target is already there; the final step below checks again,
    // because one may appear in between.
    if (mode == CopyMode::KEEP_EXISTING && ::access(to.c_str(), F_OK) == 0) return fail(reason, "exists");

    TempFile t;
    if (!open_temp(to, t, reason)) return false;
    char buf[1 << 16];
    std::uint64_t copied = 0;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(reason, errno_text("read failed"));
        }
        if (n == 0) break;
        if (!write_all(t.fd, buf, static_cast<std::size_t>(n), reason)) return false;
        copied += static_cast<std::uint64_t>(n);
    }
    // A source cut short or grown meanwhile is not the file that was asked for.
    struct stat now;
    // Both checks are needed: the byte count shows what was read, the second fstat shows the size
    // at the end.
    if (copied != static_cast<std::uint64_t>(st.st_size) || ::fstat(in, &now) != 0 || now.st_size != st.st_size)
        return fail(reason, "the source changed size while copying");
    if (!seal(t, mode_for(to, FileMode::NORMAL), reason)) return false;
    if (mode == CopyMode::KEEP_EXISTING) {
        // Never replaces a file that appeared meanwhile.
        if (::renameat2(AT_FDCWD, t.path.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) return fail(reason, "exists");
            // EINVAL and ENOSYS mean that the file system or kernel lacks the no-replace rename.
            // link then does the same job, as it fails with EEXIST when the name is taken.
            if (errno != EINVAL && errno != ENOSYS) return fail(reason, errno_text("rename failed"));
            if (::link(t.path.c_str(), to.c_str()) != 0) {
                return fail(reason, errno == EEXIST ? std::string("exists") : errno_text("rename failed"));
            }
            // linked: the temporary name goes with TempFile
            sync_folder(to);
            return true;
        }
    } else if (::rename(t.path.c_str(), to.c_str()) != 0) {
        return fail(reason, errno_text("rename failed"));
    }
    t.path.clear();
    sync_folder(to);
    return true;
}

}  // namespace vxr
