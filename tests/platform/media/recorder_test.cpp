// The recorder's takes as ffprobe reads them: H.264 and AAC of the take's length starting together,
// segments, a take ended by a full disk or by a failing write still plays, and what it refuses. Frames
// carry times of the test's own, so a take of seconds encodes as fast as the machine goes.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <cmath>
#include <filesystem>
#include <thread>

#include "native/answer_fields.h"
#include "platform/media/recorder.h"
#include "tests/platform/media/probe.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

namespace fs = std::filesystem;

constexpr int W = 160, H = 90, RATE = 48000;

std::vector<std::uint8_t> frame(int i) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * W + x) * 4];
            p[0] = static_cast<std::uint8_t>((x + i * 3) & 255);
            p[1] = static_cast<std::uint8_t>((y * 2) & 255);
            p[2] = static_cast<std::uint8_t>(i * 5 & 255);
            p[3] = 255;
        }
    return px;
}

// One block of a 440 Hz tone, frames long, starting at sample `at`.
std::vector<std::uint8_t> tone(long long at, int frames) {
    std::vector<float> lr(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i)
        lr[2 * i] = lr[2 * i + 1] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * (at + i) / RATE));
    std::vector<std::uint8_t> b(lr.size() * sizeof(float));
    std::memcpy(b.data(), lr.data(), b.size());
    return b;
}

int field_int(const std::string& stats, std::size_t i) {
    auto f = split_fields(stats);
    return i < f.size() ? std::atoi(f[i].c_str()) : -1;
}

// Waits (wall time, generous) until the worker took every frame pushed, encoded or dropped.
bool drained(const Recorder& r, int pushed) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        const std::string s = r.stats();
        if (field_int(s, 2) + field_int(s, 5) >= pushed || !split_fields(s)[6].empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct Take {
    int frames_pushed = 0;
};

// Feeds `sec` seconds at 30 frames a second with a sound block of 800 frames (1/60 s) twice a frame,
// times from `t0`; `each` runs after every frame (false stops the feed).
// `audio_clock`: how fast the capture's clock runs against the take's (1: the same).
Take feed(Recorder& r, double sec, std::int64_t t0, bool sound, const std::function<bool(int)>& each = {},
          double audio_clock = 1.0) {
    Take t;
    long long sample = 0;
    const int frames = static_cast<int>(sec * 30);
    for (int i = 0; i < frames; ++i) {
        const std::int64_t at = t0 + static_cast<std::int64_t>(i * 1e6 / 30);
        r.push_video(frame(i), W, H, at);
        ++t.frames_pushed;
        if (sound) {
            // The sound heard by the end of this frame, on the capture's clock.
            while (sample + 800 <= static_cast<long long>((i + 1) * RATE / 30.0 * audio_clock)) {
                // A block arrives once its last sample was heard.
                sample += 800;
                const std::vector<std::uint8_t> b = tone(sample - 800, 800);
                r.push_audio(b.data(), b.size(), 800, 0,
                             t0 + static_cast<std::int64_t>(sample * 1e6 / RATE / audio_clock));
            }
        }
        EXPECT_TRUE(drained(r, t.frames_pushed));
        if (each && !each(i)) break;
    }
    return t;
}

RecorderConfig config(const fs::path& dir, bool sound, int segment_sec = 300) {
    RecorderConfig c;
    c.folder = dir.string();
    c.width = W;
    c.height = H;
    c.fps = 60;
    c.video_kbps = 800;
    c.segment_sec = segment_sec;
    c.reserve_mb = 512;
    c.sound = sound;
    c.sample_rate = RATE;
    c.audio_kbps = 128;
    return c;
}

RecorderOptions plenty(long long* free = nullptr) {
    RecorderOptions o;
    o.preset = "ultrafast";
    o.free_check_sec = 0.0;
    o.free_mb = [free](const std::string&) { return free ? *free : 100000LL; };
    return o;
}

TEST(Recorder, ATakeIsH264AndAacOfItsLengthStartingTogether) {
    test::TempDir dir;
    Recorder r(plenty());
    const std::string answer = r.start(config(dir.path(), true));
    ASSERT_EQ(answer.rfind("ok:", 0), 0u) << answer;
    const std::string path = answer.substr(3);
    EXPECT_EQ(split_fields(r.stats()).size(), 8u);
    EXPECT_EQ(split_fields(r.stats())[7], "0");  // nothing encoded yet
    feed(r, 4.0, Recorder::now_us(), true);
    const std::string stats = r.stats();
    EXPECT_GT(field_int(stats, 4), 0);
    EXPECT_NE(split_fields(stats)[7], "0");
    EXPECT_EQ(split_fields(stats)[6], "");
    EXPECT_NE(r.stop("user").find("saved 1 file(s)"), std::string::npos);

    test::Probed p = test::probe_media(path);
    ASSERT_TRUE(p.ok) << path;
    const test::ProbedStream* v = p.find("video");
    const test::ProbedStream* a = p.find("audio");
    ASSERT_TRUE(v && a);
    EXPECT_EQ(v->codec, "h264");
    EXPECT_EQ(a->codec, "aac");
    EXPECT_NEAR(p.duration, 4.0, 4.0 * 0.02);
    EXPECT_LE(std::fabs(v->start - a->start), 1.0 / 60.0);
    EXPECT_EQ(test::decode_errors(path), "");
}

// A capture clock a twentieth fast (its blocks come by its own clock): the
// sound is kept on the take's time line, so both streams end together.
TEST(Recorder, ACaptureClockThatRunsFastIsKeptInStepWithTheTake) {
    test::TempDir dir;
    Recorder r(plenty());
    const std::string answer = r.start(config(dir.path(), true));
    ASSERT_EQ(answer.rfind("ok:", 0), 0u);
    feed(r, 6.0, Recorder::now_us(), true, {}, 1.05);
    r.stop("user");
    test::Probed p = test::probe_media(answer.substr(3));
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.find("video") && p.find("audio"));
    EXPECT_NEAR(p.find("audio")->duration, p.find("video")->duration, 0.12);
    EXPECT_NEAR(p.duration, 6.0, 6.0 * 0.02);
}

TEST(Recorder, SegmentsCutTheTakeIntoFilesThatEachPlay) {
    test::TempDir dir;
    Recorder r(plenty());
    ASSERT_EQ(r.start(config(dir.path(), true, 1)).rfind("ok:", 0), 0u);
    feed(r, 2.5, Recorder::now_us(), true);
    r.stop("user");
    const std::vector<std::string> files = r.files();
    ASSERT_EQ(files.size(), 3u);
    double total = 0;
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        test::Probed p = test::probe_media(f);
        ASSERT_TRUE(p.ok);
        ASSERT_TRUE(p.find("video") && p.find("audio"));
        EXPECT_EQ(test::decode_errors(f), "");
        total += p.duration;
    }
    EXPECT_NEAR(total, 2.5, 0.15);
}

// The free space falls under the reserve mid-take: the worker closes the take itself, the stats say
// "disk-full", what was recorded plays, and frames after it are not taken.
TEST(Recorder, AFullDiskEndsTheTakeSavedAndPlayable) {
    test::TempDir dir;
    long long free = 2000;
    Recorder r(plenty(&free));
    const std::string answer = r.start(config(dir.path(), true));
    ASSERT_EQ(answer.rfind("ok:", 0), 0u);
    feed(r, 3.0, Recorder::now_us(), true, [&](int i) {
        if (i == 45) free = 500;
        return split_fields(r.stats())[6].empty();
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (split_fields(r.stats())[6].empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(split_fields(r.stats())[6], "disk-full");
    EXPECT_FALSE(r.wants_frame(Recorder::now_us()));
    r.stop("disk-full");
    test::Probed p = test::probe_media(answer.substr(3));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(test::decode_errors(answer.substr(3)), "");
    EXPECT_GT(p.duration, 1.0);
    EXPECT_LT(p.duration, 2.5);
}

// Writes fail part-way (as a disk that fills under the reserve's check would): the take ends with a
// "write:" error and the fragments written before it still play.
TEST(Recorder, AFailingWriteEndsTheTakeAndWhatWasWrittenPlays) {
    test::TempDir dir;
    RecorderOptions o = plenty();
    o.fail_writes_after = 120'000;
    Recorder r(o);
    const std::string answer = r.start(config(dir.path(), true));
    ASSERT_EQ(answer.rfind("ok:", 0), 0u);
    feed(r, 6.0, Recorder::now_us(), true, [&](int) { return split_fields(r.stats())[6].empty(); });
    EXPECT_EQ(split_fields(r.stats())[6].rfind("write: ", 0), 0u) << r.stats();
    r.stop("user");
    test::Probed p = test::probe_media(answer.substr(3));
    ASSERT_TRUE(p.ok);
    ASSERT_NE(p.find("video"), nullptr);
    EXPECT_GT(p.duration, 0.5);
}

TEST(Recorder, RefusesWhatItCannotRecord) {
    test::TempDir dir;
    long long free = 512;
    Recorder r(plenty(&free));
    struct Case {
        const char* name;
        std::function<void(RecorderConfig&)> change;
        const char* answer;
    } cases[] = {
        {"zero size", [](RecorderConfig& c) { c.width = 0; }, "bad-size"},
        {"huge", [](RecorderConfig& c) { c.height = 10000; }, "bad-size"},
        {"another codec", [](RecorderConfig& c) { c.mime = "video/hevc"; }, "bad-format"},
        {"no folder", [](RecorderConfig& c) { c.folder = ""; }, "bad-folder"},
        {"a file for a folder", [&](RecorderConfig& c) { c.folder = dir.write("f", "x").string(); }, "bad-folder"},
        {"at the reserve", [](RecorderConfig&) {}, "no-space"},
    };
    for (const Case& k : cases) {
        RecorderConfig c = config(dir.path() / "recs", false);
        k.change(c);
        EXPECT_EQ(r.start(c), k.answer) << k.name;
        EXPECT_FALSE(r.running());
    }
    free = -1;  // no figure: nothing blocks
    RecorderConfig odd = config(dir.path() / "recs", false);
    odd.width = 161;  // rounded down to even
    const std::string answer = r.start(odd);
    ASSERT_EQ(answer.rfind("ok:", 0), 0u) << answer;
    EXPECT_EQ(r.start(odd), "busy");
    r.stop("user");
}

// The newest video packet time ffprobe finds in a file, in seconds; -1 when it reads none.
double last_video_time(const std::string& path) {
    const std::string out = test::run_text("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 '" +
                                           path + "' 2>/dev/null");
    double last = -1.0;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(at, nl - at);
        if (!line.empty() && line != "N/A") last = std::max(last, std::atof(line.c_str()));
        at = nl + 1;
    }
    return last;
}

// A take killed outright, at four frames a second of a near-still picture (a slow show's few, small
// packets): all but the last second and a half of media time is in the file and plays.
TEST(Recorder, TakeSurvivesKill) {
    test::TempDir dir;
    constexpr int FPS = 4, FRAMES = 33;  // 8 s of media time
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        RecorderOptions o;  // the app's own encoder settings
        o.free_check_sec = 0.0;
        o.free_mb = [](const std::string&) { return 100000LL; };
        Recorder r(o);
        RecorderConfig c = config(dir.path(), false);
        c.fps = FPS;
        if (r.start(c).rfind("ok:", 0) != 0) ::_exit(2);
        const std::int64_t t0 = Recorder::now_us();
        const std::vector<std::uint8_t> still = frame(0);
        for (int i = 0; i < FRAMES; ++i) {
            r.push_video(still, W, H, t0 + static_cast<std::int64_t>(i) * 1000000 / FPS);
            if (!drained(r, i + 1)) ::_exit(3);
        }
        // Every frame but the last is through the encoder and the muxer now.
        (void)!::write(ready[1], "k", 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    pollfd pf{ready[0], POLLIN, 0};
    const bool up = ::poll(&pf, 1, 120000) == 1;
    char k = 0;
    const bool said = up && ::read(ready[0], &k, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(ready[0]);
    ASSERT_TRUE(said) << "the recording child did not get through its frames";

    std::string file;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().extension() == ".mp4") file = e.path().string();
    ASSERT_FALSE(file.empty());
    const double media_sec = static_cast<double>(FRAMES - 1) / FPS;
    const double kept = last_video_time(file);
    EXPECT_GE(kept, media_sec - 1.5) << file << " is " << fs::file_size(file) << " bytes";
    EXPECT_EQ(test::decode_errors(file), "");
}

}  // namespace
}  // namespace vxr
