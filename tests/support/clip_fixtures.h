#pragma once
// Tiny video clips made at test set-up with the ffmpeg command-line tool, whose every frame has a known
// colour, and a bounded wait that pumps the MainQueue while players decode.
//
// Frame i of clip k is one flat colour: red = 20 + 22 * (i % 11), green = 30 + 50 * (k % 5), blue = 128, so
// a read-back pixel tells which clip and which frame is shown (identify_frame).
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/scene/main_queue.h"

namespace vxr {
class VideoPlayer;
}

namespace vxr::test {

struct ClipSpec {
    int width = 64;
    int height = 36;
    int frames = 10;
    int fps = 30;
    int clip = 0;                        // the clip's colour family (green channel)
    std::string pix_fmt = "yuv420p";     // yuv420p, yuvj420p (full range), yuv444p, nv12
    std::string matrix = "bt601";        // the matrix the RGB colours are converted to YUV with
    bool tagged = false;                 // the stream carries its matrix in its colour metadata
    std::string container = "mp4";       // mp4, mkv, avi; nv12 is stored raw in avi
    bool b_frames = false;               // every other frame a non-reference B-frame (I B P B P ...)
};

struct Rgb {
    int r = 0, g = 0, b = 0;
};
Rgb frame_color(int clip, int frame);

// (clip family, frame number modulo 11), or {-1, -1} when the colour is none of the clip colours.
struct FrameId {
    int clip = -1;
    int frame = -1;
    bool operator==(const FrameId&) const = default;
};
FrameId identify_frame(const std::uint8_t* rgba);

// Writes the clip to `path` (made once per process and spec, then copied). False and a test failure
// when ffmpeg cannot make it.
bool make_clip(const std::string& path, const ClipSpec& spec = {});

// A still picture of BLOCK_COLS x BLOCK_ROWS flat blocks, block (col, row) in block_color(col, row), in
// every frame of the clip: a chroma plane read at the wrong size shows as the wrong colour in some block.
// Takes the ClipSpec's size, frames, fps, pix_fmt (any of ffmpeg's; the yuvj ones full range), matrix, tagged
// and container (mp4 or mkv); nv12 and packed RGB (bgr24: avi takes no rgb24) are stored raw in avi.
// `clip` is unused.
constexpr int BLOCK_COLS = 4, BLOCK_ROWS = 2;
Rgb block_color(int col, int row);
bool make_block_clip(const std::string& path, const ClipSpec& spec);

// Drains `queue` and lets the players decode until `done` answers true, at most `max_ms` of real time.
bool pump_until(MainQueue& queue, const std::function<bool()>& done,
                std::initializer_list<VideoPlayer*> players = {}, int max_ms = 10000);

}  // namespace vxr::test
