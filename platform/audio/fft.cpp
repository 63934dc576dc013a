/*
 * Complex transforms run in place from tables cached per size. transform() reorders the input by
 * bit reversal, then merges blocks of 2, 4, 8 and so on up to n with butterflies; magnitude()
 * wraps it for real input. The tables are the only shared state, and the lock is needed just to
 * find or build them.
 */
#include "platform/audio/fft.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

namespace vxr {
namespace {

struct Tables {
    std::vector<int> bitrev;   // bitrev[i] = i with its log2(N) bits reversed
    std::vector<float> cos_t;  // cos(-2 pi k / N), k = 0..N/2-1
    std::vector<float> sin_t;  // sin(-2 pi k / N)
};

// The lock is held while building, so simultaneous first callers of a size build it once. The
// reference stays valid after unlocking because entries are never removed and the tables sit
// behind a pointer.
const Tables& tables_for(int n) {
    static std::mutex m;
    static std::map<int, std::unique_ptr<const Tables>> cache;
    std::lock_guard<std::mutex> lock(m);
    auto it = cache.find(n);
    if (it != cache.end()) return *it->second;
    auto t = std::make_unique<Tables>();
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    t->bitrev.resize(n);
    for (int i = 0; i < n; ++i) {
        int r = 0;
        // Bit b moves to position bits - 1 - b: for n = 8, index 3 (011) becomes 6 (110).
        for (int b = 0; b < bits; ++b)
            if (i & (1 << b)) r |= 1 << (bits - 1 - b);
        t->bitrev[i] = r;
    }
    t->cos_t.resize(n / 2);
    t->sin_t.resize(n / 2);
    for (int k = 0; k < n / 2; ++k) {
        double a = -2.0 * std::numbers::pi * k / n;  // computed in double, stored as float
        t->cos_t[k] = static_cast<float>(std::cos(a));
        t->sin_t[k] = static_cast<float>(std::sin(a));
    }
    const Tables& ref = *t;
    cache.emplace(n, std::move(t));
    return ref;
}

}  // namespace

void FFT::transform(std::vector<float>& re, std::vector<float>& im, bool inverse) {
    if (re.size() != im.size() || re.size() > (1u << 30)) return;
    transform(re.data(), im.data(), static_cast<int>(re.size()), inverse);
}

void FFT::transform(float* re, float* im, int n, bool inverse) {
    if (n < 2 || !is_pow2(n) || re == nullptr || im == nullptr) return;
    const Tables& t = tables_for(n);
    for (int i = 0; i < n; ++i) {
        int j = t.bitrev[i];
        // Swaps a pair only from its lower index; without the test the second visit would undo the
        // first.
        if (j > i) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    const float sign = inverse ? -1.0f : 1.0f;  // the table holds the forward sine
    for (int size = 2; size <= n; size <<= 1) {
        const int half = size / 2;
        // One table serves all stages: with n = 1024 and size = 8 the step is 128, and entry 128
        // has the angle -2 pi / 8.
        const int step = n / size;
        for (int start = 0; start < n; start += size) {
            for (int k = 0; k < half; ++k) {
                const float wr = t.cos_t[k * step];
                const float wi = sign * t.sin_t[k * step];
                const int a = start + k;
                const int b = a + half;
                const float xr = re[b] * wr - im[b] * wi;
                const float xi = re[b] * wi + im[b] * wr;
                // The b half is written first because it needs the old value at a.
                re[b] = re[a] - xr;
                im[b] = im[a] - xi;
                re[a] += xr;
                im[a] += xi;
            }
        }
    }
    // The butterflies alone would return n times the input after a round trip.
    if (inverse) {
        const float s = 1.0f / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            re[i] *= s;
            im[i] *= s;
        }
    }
}

std::vector<float> FFT::magnitude(const std::vector<float>& real_frame) {
    const long long n = static_cast<long long>(real_frame.size());
    if (!is_pow2(n)) return {};
    std::vector<float> re = real_frame, im(real_frame.size(), 0.0f);
    transform(re, im, false);
    // A real frame's upper half mirrors the lower, so 8 samples give 5 values. A single sample is
    // left untransformed and gives its absolute value.
    std::vector<float> mag(static_cast<std::size_t>(n / 2 + 1));
    for (std::size_t k = 0; k < mag.size(); ++k) mag[k] = std::hypot(re[k], im[k]);
    return mag;
}

}  // namespace vxr
