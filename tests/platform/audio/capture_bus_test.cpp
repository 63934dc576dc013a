/*
 * Exercises the capture bus without a microphone, and the PCM source that can stand in for one.
 * Some tests choose an external feed; samples pumped in after the bus has started land in its ring
 * and its spectrum analyser. Permission answers take another path: they wait in the MainQueue
 * until drain() runs, so the queue is created before the bus and outlives it. The WAV tests use a
 * temporary directory for their files.
 */
#include "platform/audio/capture_bus.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/pcm_generator.h"
#include "platform/audio/pcm_source.h"
#include "platform/audio/wav_file.h"
#include "platform/os/log.h"
#include "tests/support/temp_dir.h"

namespace vxr {
namespace {

TEST(CaptureBus, WithoutACaptureDeviceSaysSoOnceAndStaysEmpty) {
    // The dummy driver stands for a machine without a microphone (as on CI).
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    MainQueue queue;
    CaptureBus bus(queue, CaptureBusOptions{});
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(bus.start());
    EXPECT_FALSE(bus.started());
    const std::string text = log.text();
    EXPECT_NE(text.find("[audio] no capture device on bus 'MicCapture'"), std::string::npos) << text;
    // The first and the last match are at the same position, so three failed starts logged a
    // single line.
    EXPECT_EQ(text.find("no capture device"), text.rfind("no capture device")) << text;
    const std::vector<float> frame = {0.5f, 0.5f};
    bus.feed(frame.data(), 1);
    EXPECT_EQ(bus.frames_available(), 0);
}

TEST(CaptureBus, ExternalFeedFillsRingAndAnalyserOnceStarted) {
    MainQueue queue;
    CaptureBusOptions opt;
    opt.feed = CaptureFeed::EXTERNAL;
    opt.mix_rate = 44100.0;
    CaptureBus bus(queue, opt);
    EXPECT_EQ(bus.buffer_frames(), 22050);
    PcmSource src = PcmSource::from_mono(sine_wave(1000.0, 0.5, 1.0, 44100), 44100);
    src.pump(bus, 1000);
    EXPECT_EQ(bus.frames_available(), 0);  // not started: nothing is captured
    ASSERT_TRUE(bus.start());
    src.pump(bus, 30000);
    EXPECT_EQ(bus.frames_available(), 22050);
    // Exactly 7950: frames pumped before start() count neither as captured nor as discarded, and a
    // full ring drops the surplus.
    EXPECT_EQ(bus.discarded_frames(), 30000 - 22050);
    bus.spectrum()->begin_frame();
    EXPECT_GT(bus.spectrum()->magnitude_for_range(950.0, 1050.0).left, 0.2f);
}

TEST(CaptureBus, PermissionAnswersArriveLaterOnTheMainThreadOnePerRequest) {
    MainQueue queue;
    CaptureBusOptions opt;
    opt.feed = CaptureFeed::EXTERNAL;
    opt.permission = PermissionState::NOT_HELD;
    CaptureBus bus(queue, opt);
    std::vector<std::pair<std::string, bool>> answers;
    bus.permission_result.connect([&](const std::string& p, bool g) { answers.emplace_back(p, g); });
    EXPECT_FALSE(bus.permission_held("mic"));
    bus.request_permission("mic");
    bus.request_permission("mic");
    EXPECT_EQ(bus.open_requests(), 2);
    // One answer settles both open requests, and each still gets its own signal when the queue
    // drains.
    bus.answer_permission(false);
    EXPECT_TRUE(answers.empty());  // not before the main thread drains
    queue.drain();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0].second);
    EXPECT_FALSE(bus.permission_held("mic"));
    // A refusal is not final: a fresh request can be granted. Its answer is the third, as the
    // earlier two are not sent again.
    bus.request_permission("mic");
    bus.answer_permission(true);
    queue.drain();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(answers[2].second);
    EXPECT_TRUE(bus.permission_held("mic"));
}

TEST(CaptureBus, AnswerQueuedForADestroyedBusIsDropped) {
    MainQueue queue;
    int answers = 0;
    {
        CaptureBusOptions opt;
        opt.feed = CaptureFeed::EXTERNAL;
        opt.permission = PermissionState::NOT_HELD;
        CaptureBus bus(queue, opt);
        bus.permission_result.connect([&](const std::string&, bool) { ++answers; });
        bus.request_permission("mic");
        bus.answer_permission(true);
    }
    // The bus is gone by now while its answer is still queued; draining must not reach the
    // destroyed object or its listener.
    queue.drain();
    EXPECT_EQ(answers, 0);
}

TEST(PcmSource, WavFilesReadBackInEveryWrittenFormat) {
    test::TempDir dir;
    WavData stereo;
    stereo.rate = 22050;
    stereo.channels = 2;
    stereo.samples = {0.0f, 0.5f, -0.25f, 1.0f, 0.125f, -1.0f};
    for (bool float32 : {false, true}) {
        const std::string path = dir / (float32 ? "f.wav" : "i.wav");
        std::string why;
        ASSERT_TRUE(write_wav(path, stereo, float32, why)) << why;
        PcmSource src;
        ASSERT_TRUE(PcmSource::from_wav(path, src, why)) << why;
        EXPECT_EQ(src.rate(), 22050);
        EXPECT_EQ(src.frames_total(), 3);
        std::vector<float> out;
        // The six samples are interleaved stereo, so 3 frames; asking for 10 returns what there
        // is.
        EXPECT_EQ(src.read(10, out), 3);
        // One step of 16-bit PCM is allowed for rounding, in the float pass too.
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], stereo.samples[i], 1.0 / 32767) << i;
        EXPECT_TRUE(src.at_end());
    }
    WavData mono{8000, 1, {0.25f, -0.5f}};
    std::string why;
    ASSERT_TRUE(write_wav(dir / "m.wav", mono, true, why));
    PcmSource m;
    ASSERT_TRUE(PcmSource::from_wav(dir / "m.wav", m, why));
    std::vector<float> out;
    m.read(2, out);
    // A mono sample is copied to left and right, so 2 frames give 4 values.
    EXPECT_EQ(out, (std::vector<float>{0.25f, 0.25f, -0.5f, -0.5f}));
}

TEST(PcmSource, UnusableFilesGiveAReason) {
    test::TempDir dir;
    // Starts with the RIFF and WAVE marks but has no valid chunks after them, so checking the
    // marks alone would not reject it.
    const std::string junk = dir.write("junk.wav", "RIFF....WAVEnothing here");
    for (const std::string& path : {junk, std::string(dir / "missing.wav")}) {
        PcmSource src;
        std::string why;
        EXPECT_FALSE(PcmSource::from_wav(path, src, why));
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
}  // namespace vxr
