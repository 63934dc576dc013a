#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vxr {
namespace {

std::string folder_of_path(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool write_all(int fd, const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// A temporary file beside `path`; fd open for writing, name in *tmp. mkstemp creates it 0600.
int open_temp_beside(const std::string& path, std::string* tmp) {
    std::string folder = folder_of_path(path);
    std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    std::string templ = folder + "/." + base + ".tmp.XXXXXX";
    int fd = ::mkstemp(templ.data());
    if (fd >= 0) *tmp = templ;
    return fd;
}

// Sets the new file's mode, fsyncs, closes and renames it over path; removes it on any failure.
bool finish_temp(int fd, const std::string& tmp, const std::string& path, ConfigFileMode mode, std::string* error) {
    mode_t perm = 0644;
    struct stat st {};
    if (mode == ConfigFileMode::OWNER_ONLY) {
        perm = 0600;
    } else if (::stat(path.c_str(), &st) == 0) {
        perm = st.st_mode & 07777;
    }
    std::string err;
    if (::fchmod(fd, perm) != 0) err = errno_text("chmod");
    if (err.empty() && ::fsync(fd) != 0) err = errno_text("fsync");
    if (::close(fd) != 0 && err.empty()) err = errno_text("close");
    if (err.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno_text("rename");
    if (!err.empty()) {
        ::unlink(tmp.c_str());
        if (error) *error = err;
        return false;
    }
    // The rename itself is durable only once the folder is synced; failing that is not fatal.
    int dfd = ::open(folder_of_path(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

}  // namespace

bool write_file_atomic(const std::string& path, std::string_view bytes, ConfigFileMode mode, std::string* error) {
    std::string tmp;
    int fd = open_temp_beside(path, &tmp);
    if (fd < 0) {
        if (error) *error = errno_text("create temporary file");
        return false;
    }
    if (!write_all(fd, bytes.data(), bytes.size())) {
        std::string err = errno_text("write");
        ::close(fd);
        ::unlink(tmp.c_str());
        if (error) *error = err;
        return false;
    }
    return finish_temp(fd, tmp, path, mode, error);
}

bool copy_file_atomic(const std::string& src, const std::string& dst, std::string* error) {
    int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error) *error = errno_text("open source");
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        ::close(in);
        if (error) *error = "source is empty or not a file";
        return false;
    }
    std::string tmp;
    int out = open_temp_beside(dst, &tmp);
    if (out < 0) {
        std::string err = errno_text("create temporary file");
        ::close(in);
        if (error) *error = err;
        return false;
    }
    char buf[1 << 16];
    off_t total = 0;
    std::string err;
    for (;;) {
        ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            err = errno_text("read");
            break;
        }
        if (r == 0) break;
        if (!write_all(out, buf, static_cast<size_t>(r))) {
            err = errno_text("write");
            break;
        }
        total += r;
    }
    ::close(in);
    if (err.empty() && total != st.st_size) err = "source changed size while copying";
    if (!err.empty()) {
        ::close(out);
        ::unlink(tmp.c_str());
        if (error) *error = err;
        return false;
    }
    return finish_temp(out, tmp, dst, ConfigFileMode::KEEP, error);
}

}  // namespace vxr
