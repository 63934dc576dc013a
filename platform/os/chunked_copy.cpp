#include "platform/os/chunked_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/os/temp_files.h"

namespace vxr {

namespace fs = std::filesystem;

bool is_bare_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

ChunkedCopy::~ChunkedCopy() { abandon(); }

void ChunkedCopy::_close() {
    if (_in >= 0) ::close(_in);
    if (_out >= 0) ::close(_out);
    _in = _out = -1;
}

void ChunkedCopy::abandon() {
    _close();
    if (!_temp.empty()) ::unlink(_temp.c_str());
    _temp.clear();
}

bool ChunkedCopy::open_source(const fs::path& from, int* err) {
    abandon();
    // Non-blocking, so a pipe never holds the open; the file-type check below refuses it.
    int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (err) *err = errno;
        return false;
    }
    struct stat st;
    int e = ::fstat(fd, &st) != 0 ? errno : (S_ISREG(st.st_mode) ? 0 : EINVAL);
    if (e != 0) {
        ::close(fd);
        if (err) *err = e;
        return false;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    _in = fd;
    _total = static_cast<std::uint64_t>(st.st_size);
    _copied = 0;
    _err = 0;
    _failed_reading = false;
    return true;
}

bool ChunkedCopy::open_target(const fs::path& to, int* err) {
    std::error_code ec;
    fs::path folder = to.has_parent_path() ? to.parent_path() : fs::path(".");
    fs::create_directories(folder, ec);
    if (ec) {
        if (err) *err = ec.value();
        return false;
    }
    // The one temporary name, so the sweep at start removes what a crash mid-copy left.
    std::string tmpl = temp_template(to);
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        if (err) *err = errno;
        return false;
    }
    _out = fd;
    _temp = tmpl;
    _to = to;
    return true;
}

ChunkedCopy::Step ChunkedCopy::_fail(int err, bool reading) {
    _err = err == 0 ? EIO : err;
    _failed_reading = reading;
    abandon();
    return Step::FAILED;
}

ChunkedCopy::Step ChunkedCopy::step(std::size_t max_bytes) {
    if (!active()) return _err ? Step::FAILED : Step::DONE;
    std::vector<char> buf(std::max<std::size_t>(1, max_bytes));
    ssize_t n;
    do {
        n = ::read(_in, buf.data(), buf.size());
    } while (n < 0 && errno == EINTR);
    // A read that fails is a failure, not the end of the file.
    if (n < 0) return _fail(errno, true);
    const char* p = buf.data();
    std::size_t left = static_cast<std::size_t>(n);
    while (left > 0) {
        ssize_t w = ::write(_out, p, left);
        if (w < 0) {
            if (errno == EINTR) continue;
            return _fail(errno);
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    _copied += static_cast<std::uint64_t>(n);
    // The end comes before the size seen at the start: the source was cut short under the copy.
    if (n == 0 && _copied < _total) return _fail(EIO, true);
    if (n == 0 || _copied >= _total) return _finish();
    return Step::MORE;
}

ChunkedCopy::Step ChunkedCopy::_finish() {
    // Landed only as the file it was when the copy started: not grown, not shrunk meanwhile.
    struct stat st;
    if (::fstat(_in, &st) != 0) return _fail(errno, true);
    if (_copied != _total || static_cast<std::uint64_t>(st.st_size) != _total) return _fail(EIO, true);
    if (::fchmod(_out, 0644) != 0 || ::fsync(_out) != 0) return _fail(errno);
    int out = _out;
    _out = -1;
    if (::close(out) != 0) return _fail(errno);
    // Never over a file that appeared meanwhile.
    if (::renameat2(AT_FDCWD, _temp.c_str(), AT_FDCWD, _to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS) return _fail(errno);
        if (::link(_temp.c_str(), _to.c_str()) != 0) return _fail(errno);
        ::unlink(_temp.c_str());
    }
    _temp.clear();
    _close();
    return Step::DONE;
}

}  // namespace vxr
