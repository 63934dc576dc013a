#include "tests/support/clip_fixtures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/media/video_player.h"

namespace fs = std::filesystem;

namespace vxr::test {

Rgb frame_color(int clip, int frame) { return {20 + 22 * (frame % 11), 30 + 50 * (clip % 5), 128}; }

FrameId identify_frame(const std::uint8_t* p) {
    const int fr = static_cast<int>(std::lround((p[0] - 20) / 22.0));
    const int cl = static_cast<int>(std::lround((p[1] - 30) / 50.0));
    if (fr < 0 || fr > 10 || cl < 0 || cl > 4) return {};
    const Rgb want = frame_color(cl, fr);
    if (std::abs(p[0] - want.r) > 8 || std::abs(p[1] - want.g) > 8 || std::abs(p[2] - want.b) > 8) return {};
    return {cl, fr};
}

namespace {

std::string cache_dir() {
    static std::string dir = [] {
        fs::path d = fs::temp_directory_path() / ("vxr-clips-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] { std::error_code ec; fs::remove_all(fs::temp_directory_path() / ("vxr-clips-" + std::to_string(::getpid())), ec); });
        return d.string();
    }();
    return dir;
}

std::string key_of(const ClipSpec& s) {
    std::ostringstream k;
    k << s.width << "x" << s.height << "_" << s.frames << "f" << s.fps << "_c" << s.clip << "_" << s.pix_fmt << "_"
      << s.matrix << (s.tagged ? "t" : "u") << (s.b_frames ? "_b" : "") << "." << (s.pix_fmt == "nv12" ? "avi" : s.container);
    return k.str();
}

// Encodes s.frames frames of the lavfi filter graph `vf` into `cached`: raw video when `raw`, else lossless
// H.264; the matrix in the colour metadata when s.tagged; full range when `full`. Written beside it first,
// so a failed run leaves no half clip in the cache. False and a test failure when ffmpeg fails.
bool encode(const fs::path& cached, const std::string& vf, const ClipSpec& s, bool raw, bool full) {
    std::ostringstream cmd;
    cmd << "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i \"" << vf << "\" -frames:v " << s.frames
        << " ";
    if (raw) {
        cmd << "-c:v rawvideo -pix_fmt " << s.pix_fmt << " ";
    } else {
        // One B-frame between references, never referenced itself (no pyramid with a single B-frame). x264
        // makes no B-frames when lossless, so that shape is coded at qp 1, which keeps flat colours.
        cmd << "-c:v libx264 -preset ultrafast -qp " << (s.b_frames ? 1 : 0) << " -bf " << (s.b_frames ? 1 : 0)
            << " -pix_fmt " << s.pix_fmt << " ";
    }
    if (s.tagged) {
        const std::string prim = s.matrix == "bt709" ? "bt709" : "smpte170m";
        cmd << "-colorspace " << prim << " -color_primaries " << prim << " -color_trc " << prim << " ";
    }
    if (full) cmd << "-color_range pc ";
    const fs::path part = cached.string() + ".part." + cached.extension().string().substr(1);
    cmd << "-f " << (cached.extension() == ".mkv" ? "matroska" : cached.extension() == ".avi" ? "avi" : "mp4")
        << " \"" << part.string() << "\"";
    if (std::system(cmd.str().c_str()) != 0 || !fs::exists(part)) {
        ADD_FAILURE() << "ffmpeg could not make a test clip: " << cmd.str();
        return false;
    }
    fs::rename(part, cached);
    return true;
}

// Copies a cached clip to `path`, making its folder. False and a test failure when that fails.
bool copy_out(const fs::path& cached, const std::string& path) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    fs::copy_file(cached, path, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        ADD_FAILURE() << "cannot copy a test clip to " << path << ": " << ec.message();
        return false;
    }
    return true;
}

}  // namespace

bool make_clip(const std::string& path, const ClipSpec& s) {
    static std::mutex m;
    std::lock_guard<std::mutex> lk(m);
    const fs::path cached = fs::path(cache_dir()) / key_of(s);
    if (!fs::exists(cached)) {
        const bool full = s.pix_fmt == "yuvj420p";
        std::ostringstream vf;
        vf << "color=c=black:s=" << s.width << "x" << s.height << ":r=" << s.fps << ",format=rgb24,"
           << "geq=r='20+22*mod(N,11)':g='" << (30 + 50 * (s.clip % 5)) << "':b='128'";
        vf << ",scale=out_color_matrix=" << s.matrix << ":out_range=" << (full ? "pc" : "tv")
           << ",format=" << s.pix_fmt;
        if (!encode(cached, vf.str(), s, s.pix_fmt == "nv12", full)) return false;
    }
    return copy_out(cached, path);
}

Rgb block_color(int col, int row) {
    // Saturated primaries and secondaries, and a near white and a near black for the ends of the range.
    static const Rgb colors[BLOCK_ROWS][BLOCK_COLS] = {
        {{200, 40, 40}, {40, 190, 60}, {50, 60, 210}, {235, 235, 235}},
        {{220, 200, 50}, {50, 200, 210}, {190, 50, 190}, {20, 20, 20}},
    };
    return colors[row % BLOCK_ROWS][col % BLOCK_COLS];
}

bool make_block_clip(const std::string& path, const ClipSpec& s) {
    static std::mutex m;
    std::lock_guard<std::mutex> lk(m);
    const bool raw = s.pix_fmt == "nv12" || s.pix_fmt.find("rgb") != std::string::npos ||
                     s.pix_fmt.find("bgr") != std::string::npos;
    const bool full = s.pix_fmt.rfind("yuvj", 0) == 0;
    std::ostringstream key;
    key << "blocks_" << s.width << "x" << s.height << "_" << s.frames << "f" << s.fps << "_" << s.pix_fmt << "_"
        << s.matrix << (s.tagged ? "t" : "u") << (s.b_frames ? "_b" : "") << "." << (raw ? "avi" : s.container);
    const fs::path cached = fs::path(cache_dir()) / key.str();
    if (!fs::exists(cached)) {
        // Each channel: the block's value, picked by the block index k = column + BLOCK_COLS * row.
        std::ostringstream vf;
        vf << "color=c=black:s=" << s.width << "x" << s.height << ":r=" << s.fps << ",format=rgb24,geq=";
        const char* names[3] = {"r", "g", "b"};
        for (int ch = 0; ch < 3; ++ch) {
            vf << (ch ? ":" : "") << names[ch] << "='st(0,floor(X*" << BLOCK_COLS << "/W)+" << BLOCK_COLS
               << "*floor(Y*" << BLOCK_ROWS << "/H))";
            std::string expr = "0";
            for (int k = BLOCK_COLS * BLOCK_ROWS - 1; k >= 0; --k) {
                const Rgb c = block_color(k % BLOCK_COLS, k / BLOCK_COLS);
                const int v = ch == 0 ? c.r : ch == 1 ? c.g : c.b;
                expr = "if(eq(ld(0)," + std::to_string(k) + ")," + std::to_string(v) + "," + expr + ")";
            }
            vf << ";" << expr << "'";
        }
        // Area averaging: chroma that is subsampled stays flat inside each block.
        vf << ",scale=flags=area:out_color_matrix=" << s.matrix << ":out_range=" << (full ? "pc" : "tv")
           << ",format=" << s.pix_fmt;
        if (!encode(cached, vf.str(), s, raw, full)) return false;
    }
    return copy_out(cached, path);
}

bool pump_until(MainQueue& queue, const std::function<bool()>& done, std::initializer_list<VideoPlayer*> players,
                int max_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(max_ms);
    for (;;) {
        queue.drain();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        bool waited = false;
        for (VideoPlayer* p : players) {
            if (p && !p->decoded_to_now()) {
                p->wait_decoded(2);
                waited = true;
            }
        }
        if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace vxr::test
