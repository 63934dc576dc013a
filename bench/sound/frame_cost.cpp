// Cost of the sound analysis per 60 Hz frame at 48 kHz (GlobalBus and TempoDetect steps with their 35
// analyser range queries and one spectrum), the offline analysis of 20 s, and the FFT sizes it uses.
#include <chrono>
#include <cstdio>

#include "analysis/sound/global_bus.h"
#include "analysis/sound/tempo_detect.h"
#include "analysis/sound/tempo_percival.h"
#include "platform/audio/fft.h"
#include "platform/audio/pcm_generator.h"
#include "platform/audio/pcm_source.h"
#include "platform/os/log.h"

using namespace vxr;
using Clk = std::chrono::steady_clock;

static double us_since(Clk::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clk::now() - t0).count();
}

int main() {
    // An empty sink drops log text, so stdout carries the figure lines alone.
    set_log_sink([](const std::string&) {});
    TrackSpec spec;
    spec.kind = TrackKind::DRUM_LOOP;
    spec.seconds = 60.0;
    spec.noise_rms = 0.01;
    const GeneratedTrack track = generate_track(spec);

    MainQueue queue;
    FakeClock clock;
    CaptureBusOptions o;
    o.feed = CaptureFeed::EXTERNAL;
    CaptureBus capture(queue, o);
    GlobalBus bus(&capture);
    TempoDetect tempo(bus, clock, queue);
    PcmSource src = PcmSource::from_mono(track.mono, 48000);
    double analysis_us = 0.0;
    int frames = 0;
    while (!src.at_end()) {
        // 800 samples are 1/60 s at 48 kHz, so the 60 s track gives about 3600 frames. The timer
        // starts after this call.
        src.pump(capture, 800);  // the device thread's part, not counted
        // The fake clock moves one frame per pass, so the tempo code sees 60 Hz time however fast
        // the loop runs.
        clock.advance_usec(16667);
        const auto t0 = Clk::now();
        bus.process(1.0 / 60);
        tempo.process(1.0 / 60);
        analysis_us += us_since(t0);
        ++frames;
    }
    std::printf("sound.frame_cost = %.2f us\n", analysis_us / frames);

    // This has to follow the frame loop, which is what filled the bus with samples.
    const std::vector<float> pcm = bus.pcm_tail(20.0);
    TempoPercival perc;
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clk::now();
        perc.analyse(pcm, 48000.0f);
        // The fastest of five runs is kept, since interruptions by the system can only lengthen a
        // run. The huge start value loses to the first measurement.
        best = std::min(best, us_since(t0));
    }
    std::printf("sound.offline_20s = %.1f ms\n", best / 1000.0);

    const auto t0 = Clk::now();
    // Declared outside the loop because it is also the divisor of the mean printed below.
    int combs = 0;
    for (; combs < 20; ++combs) tempo.estimate_all();
    std::printf("sound.live_estimate = %.1f us\n", us_since(t0) / combs);

    for (int n : {512, 1024, 2048}) {
        std::vector<float> re(n, 0.1f), im(n, 0.0f);
        const int reps = 20000;
        const auto t1 = Clk::now();
        // Both vectors are reused for all calls and the flag flips each time, so the figure is a
        // mean over its two settings.
        for (int i = 0; i < reps; ++i) FFT::transform(re, im, (i & 1) != 0);
        std::printf("sound.fft_%d = %.2f us\n", n, us_since(t1) / reps);
    }
    return 0;
}
