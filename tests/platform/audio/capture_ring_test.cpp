/*
 * Checks that the ring hands frames back in the order they went in and accounts for those it
 * drops, first with exact counts on one thread, then with a producer and a consumer running at
 * once.
 */
#include "platform/audio/capture_ring.h"

#include <gtest/gtest.h>

#include <thread>

namespace vxr {
namespace {

// Frame n is the pair (n, -n), so a value tells which frame it is and swapped or shifted channels
// show up.
std::vector<float> frames_from(int first, int count) {
    std::vector<float> v;
    for (int i = 0; i < count; ++i) {
        v.push_back(float(first + i));
        v.push_back(-float(first + i));
    }
    return v;
}

TEST(CaptureRing, KeepsOrderAcrossTheWrapAndCountsWhatDidNotFit) {
    CaptureRing ring(10);
    std::vector<float> out;
    EXPECT_EQ(ring.push(frames_from(0, 7).data(), 7), 7);
    EXPECT_EQ(ring.get_buffer(5, out), 5);
    EXPECT_EQ(out, frames_from(0, 5));
    // 2 waiting + 8 new = full; the next 3 are dropped, the oldest kept.
    EXPECT_EQ(ring.push(frames_from(7, 11).data(), 11), 8);
    EXPECT_EQ(ring.discarded_frames(), 3);
    EXPECT_EQ(ring.frames_available(), 10);
    EXPECT_EQ(ring.get_buffer(100, out), 10);
    // Frames 5 and 6 were waiting and 7 to 14 fitted; 15 to 17 are the ones dropped.
    EXPECT_EQ(out, frames_from(5, 10));
    EXPECT_EQ(ring.get_buffer(4, out), 0);
    EXPECT_TRUE(out.empty());

    ring.push(frames_from(20, 4).data(), 4);
    ring.clear_buffer();
    EXPECT_EQ(ring.frames_available(), 0);
    EXPECT_EQ(ring.discarded_frames(), 3);  // clearing is not discarding
}

TEST(CaptureRing, ProducerAndConsumerThreadsLoseNothingSilently) {
    CaptureRing ring(256);
    constexpr int total = 200000;
    std::thread producer([&] {
        for (int i = 0; i < total; i += 50) ring.push(frames_from(i, 50).data(), 50);
    });
    std::vector<float> out;
    long long got = 0;
    float last = -1.0f;
    bool ordered = true;
    while (true) {
        // Each frame ends up read or discarded, so the sum reaches the total only after the
        // producer's last push.
        const bool finished = got + ring.discarded_frames() >= total;
        if (finished && ring.frames_available() == 0) break;
        got += ring.get_buffer(64, out);
        for (std::size_t i = 0; i < out.size(); i += 2) {
            // Greater than, not one more: dropped frames leave gaps.
            ordered = ordered && out[i] > last && out[i + 1] == -out[i];
            last = out[i];
        }
        std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(got + ring.discarded_frames(), total);
}

}  // namespace
}  // namespace vxr
