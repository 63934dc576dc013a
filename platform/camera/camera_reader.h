#pragma once
// CameraReader: the decoding half shared by the camera feeds: opens a capture device or a file through
// libavformat, decodes its first video stream and converts each picture with swscale into a CameraFrame.
// Used on one thread at a time (the feed's capture thread); the quit flag may be set from any thread and
// makes a blocking read return.
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "platform/camera/camera_feed.h"

namespace vxr {

class CameraReader {
public:
    CameraReader();
    ~CameraReader();
    CameraReader(const CameraReader&) = delete;
    CameraReader& operator=(const CameraReader&) = delete;

    // `input_format` empty = guess from the file; "video4linux2" for a camera. Empty result = opened.
    std::string open(const std::string& url, const std::string& input_format,
                     const std::map<std::string, std::string>& options, std::atomic<bool>* quit);
    int width() const;
    int height() const;
    double fps() const;  // the stream's average rate, 0 when unknown
    std::string pixel_format() const;

    // Decodes the next picture; false at the end of the stream, on a read error or when told to quit.
    // `reason` says which unless it was the end.
    bool next(std::string& reason);
    // Back to the first picture (files only); false when the stream cannot be rewound.
    bool rewind();
    // The last decoded picture converted; empty when conversion failed.
    CameraFramePtr convert(CameraPixels pixels, std::int64_t seq, std::int64_t time_usec);

private:
    struct State;
    std::unique_ptr<State> _s;
};

}  // namespace vxr
