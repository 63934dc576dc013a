#pragma once
// FFT: an iterative radix-2 decimation-in-time complex transform on 32-bit floats, in place.
// Does: forward X_k = sum x_n e^(-2 pi i k n / N); inverse with the 1/N scale; magnitudes of a real frame.
// Does not: other sizes (a bad size leaves the arrays untouched), real-only packing, SIMD.
// Threads: the per-size tables (bit-reversal permutation and twiddles) are built once per size for the
// whole process under a lock and never change afterwards, so the spectrum analyser on the main thread
// and the tempo worker may transform at the same time.
//
//   std::vector<float> re = frame, im(frame.size(), 0.0f);
//   FFT::transform(re, im, false);          // spectrum in re/im
//   FFT::transform(re, im, true);           // back to the frame
#include <vector>

namespace vxr {

class FFT {
public:
    // In place on re and im (length N). Nothing happens unless N >= 2, N is a power of two and both
    // arrays hold N values.
    static void transform(std::vector<float>& re, std::vector<float>& im, bool inverse);
    static void transform(float* re, float* im, int n, bool inverse);

    static bool is_pow2(long long n) { return n > 0 && (n & (n - 1)) == 0; }

    // |X_k| for k = 0..N/2 of a real frame (no window, no scaling); empty when N is not a power of two.
    static std::vector<float> magnitude(const std::vector<float>& real_frame);
};

}  // namespace vxr
