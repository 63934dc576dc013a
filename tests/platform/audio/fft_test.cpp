/*
 * Holds the in-place transform to a plain double-precision DFT, then checks the round trip,
 * rejected sizes, the magnitudes of a real frame and two threads transforming at once. Random
 * input is seeded, so a failure comes back with the same data. The convention throughout is an
 * unscaled forward transform and an inverse divided by n.
 */
#include "platform/audio/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>

namespace vxr {
namespace {

std::vector<std::complex<double>> direct_dft(const std::vector<float>& re, const std::vector<float>& im, bool inverse) {
    const std::size_t n = re.size();
    std::vector<std::complex<double>> out(n);
    const double sign = inverse ? 1.0 : -1.0;
    for (std::size_t k = 0; k < n; ++k) {
        std::complex<double> s = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            // Reducing k * j modulo n keeps the angle under one full turn, where sine and cosine
            // lose least precision. With n = 8, k = 3, j = 5 the product 15 becomes 7, the same
            // point on the circle.
            const double a = sign * 2.0 * std::numbers::pi * double(k * j % n) / double(n);
            s += std::complex<double>(re[j], im[j]) * std::polar(1.0, a);
        }
        out[k] = inverse ? s / double(n) : s;
    }
    return out;
}

void random_frame(std::size_t n, std::vector<float>& re, std::vector<float>& im, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    re.resize(n);
    im.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        re[i] = u(rng);
        im[i] = u(rng);
    }
}

TEST(FFT, MatchesDirectDftForEverySizeBothWays) {
    for (std::size_t n : {2u, 4u, 8u, 16u, 64u, 512u, 1024u, 2048u}) {
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "N=" << n << " inverse=" << inverse);
            std::vector<float> re, im;
            random_frame(n, re, im, static_cast<unsigned>(n));
            const auto want = direct_dft(re, im, inverse);
            FFT::transform(re, im, inverse);
            double err = 0.0, norm = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                err = std::max(err, std::abs(std::complex<double>(re[k], im[k]) - want[k]));
                norm = std::max(norm, std::abs(want[k]));
            }
            // The bound is relative to the largest bin and grows with log2(n), as rounding builds
            // up over the halving passes: for n = 1024 it is 2e-5 of the peak. The added 1e-6
            // keeps it above zero for a tiny spectrum.
            EXPECT_LT(err, 2e-6 * std::log2(double(n)) * norm + 1e-6);
        }
    }
}

TEST(FFT, ForwardThenInverseGivesTheInputBack) {
    std::vector<float> re, im;
    random_frame(2048, re, im, 7);
    const auto re0 = re, im0 = im;
    FFT::transform(re, im, false);
    FFT::transform(re, im, true);
    for (std::size_t i = 0; i < re.size(); ++i) {
        ASSERT_NEAR(re[i], re0[i], 1e-5);
        ASSERT_NEAR(im[i], im0[i], 1e-5);
    }
}

TEST(FFT, BadSizesLeaveTheArraysAlone) {
    struct Case {
        std::size_t re, im;
    };
    // 6 and 12 are no powers of two and 8/4 differ in length. One element is its own transform, so
    // it stays as it was either way.
    for (Case c : {Case{6, 6}, Case{8, 4}, Case{1, 1}, Case{0, 0}, Case{12, 12}}) {
        std::vector<float> re(c.re, 0.5f), im(c.im, 0.25f);
        if (!re.empty()) re[0] = 1.0f;
        const auto re0 = re, im0 = im;
        FFT::transform(re, im, false);
        EXPECT_EQ(re, re0) << c.re << "/" << c.im;
        EXPECT_EQ(im, im0) << c.re << "/" << c.im;
    }
    EXPECT_TRUE(FFT::is_pow2(1));
    EXPECT_TRUE(FFT::is_pow2(1024));
    EXPECT_FALSE(FFT::is_pow2(0));
    EXPECT_FALSE(FFT::is_pow2(-8));
    EXPECT_FALSE(FFT::is_pow2(768));
}

TEST(FFT, MagnitudeOfARealFrame) {
    std::vector<float> frame(64);
    // Five whole cycles fit the 64 samples, so nothing leaks into bin 6.
    for (int i = 0; i < 64; ++i) frame[i] = 3.0f * std::cos(2.0 * std::numbers::pi * 5 * i / 64) + 1.0f;
    const std::vector<float> mag = FFT::magnitude(frame);
    // A real frame needs only the bins from DC to Nyquist: 64 / 2 + 1 = 33.
    ASSERT_EQ(mag.size(), 33u);
    EXPECT_NEAR(mag[0], 64.0f, 1e-3);        // DC: sum of the ones
    EXPECT_NEAR(mag[5], 3.0f * 32, 1e-3);    // half the energy in +5, half in -5
    EXPECT_NEAR(mag[6], 0.0f, 1e-3);
    EXPECT_TRUE(FFT::magnitude(std::vector<float>(48, 1.0f)).empty());
}

TEST(FFT, TablesBuiltFromTwoThreadsAtOnceGiveTheSameAnswers) {
    // Fresh sizes, so both threads race to build their tables.
    std::vector<float> re_a, im_a, re_b, im_b;
    random_frame(4096, re_a, im_a, 1);
    random_frame(8192, re_b, im_b, 2);
    auto ra = re_a, ia = im_a, rb = re_b, ib = im_b;
    std::thread t1([&] { FFT::transform(ra, ia, false); });
    std::thread t2([&] { FFT::transform(rb, ib, false); });
    // Both joins come before the reference runs below, which must find the threads finished with
    // their output arrays.
    t1.join();
    t2.join();
    FFT::transform(re_a, im_a, false);
    FFT::transform(re_b, im_b, false);
    // Exact equality is fair: the same code on the same input must give the same bits.
    EXPECT_EQ(ra, re_a);
    EXPECT_EQ(ib, im_b);
}

}  // namespace
}  // namespace vxr
