#pragma once
// ChunkedCopy: a file copy spread over many calls, so a large file can be copied a slice per frame. The
// bytes go to a hidden temporary file beside the target, which is renamed to the target's name only when
// the whole source has arrived; a copy that fails or is dropped half-way removes its temporary file, so
// the target folder never holds a part of a file under the final name (the temporary name is the one of
// temp_files.h, which the start-up sweep of leftovers removes). A source that ends before the size it had
// at open, or whose size changed by the end, fails the copy. An existing target is never
// replaced. Only regular files are copied: a pipe or device named like a video is refused at open, without
// blocking. Errors are the platform's error numbers. One owner, any thread.
//
//   ChunkedCopy copy;
//   if (!copy.open_source(from, &err)) ...;   if (!copy.open_target(to, &err)) ...;
//   while (copy.step(4 << 20) == ChunkedCopy::Step::MORE) {}   // one call a frame
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vxr {

// A name that can become a file name in a folder as it is: not empty, not "." or "..", no "/" or "\",
// no control character.
bool is_bare_file_name(const std::string& name);

class ChunkedCopy {
public:
    enum class Step { MORE, DONE, FAILED };

    ChunkedCopy() = default;
    ~ChunkedCopy();
    ChunkedCopy(const ChunkedCopy&) = delete;
    ChunkedCopy& operator=(const ChunkedCopy&) = delete;

    // The source, for reading; false with the error number when it cannot be opened or is not a file.
    bool open_source(const std::filesystem::path& from, int* err);
    // The target's folder (made with missing parents) and a temporary file in it; false with the error
    // number. After open_source.
    bool open_target(const std::filesystem::path& to, int* err);
    // Copies up to `max_bytes`; DONE once the source is read to its end and the file stands under its
    // name; FAILED (with error()) when a read, a write or the rename failed, or the source was cut short
    // or changed size: nothing is left behind.
    Step step(std::size_t max_bytes);
    // Drops the copy: the temporary file goes, the target is untouched.
    void abandon();

    std::uint64_t total() const { return _total; }
    std::uint64_t copied() const { return _copied; }
    int error() const { return _err; }
    // The failure was on the source's side (a read error, a source cut short or changed in size).
    bool failed_reading() const { return _failed_reading; }
    bool active() const { return _in >= 0 && _out >= 0; }

private:
    Step _fail(int err, bool reading = false);
    Step _finish();
    void _close();

    int _in = -1;
    int _out = -1;
    std::string _temp;
    std::filesystem::path _to;
    std::uint64_t _total = 0;
    std::uint64_t _copied = 0;
    int _err = 0;
    bool _failed_reading = false;
};

}  // namespace vxr
