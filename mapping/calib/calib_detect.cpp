/*
 * Keeps each added frame twice, at full size and shrunk, under one shared index, so all stored
 * frames must have the first one's size. A search scores every coarse pixel by its excess over the
 * brightest of the other frames, takes the peaks in falling order and hands each to a
 * full-resolution refine, which measures the blob or gives a reason for refusal. Because a frame
 * is compared with all the others, adding one can change the result for earlier indices.
 */
#include "mapping/calib/calib_detect.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vxr {

GreyImage CalibDetect::_luma(const Image& img) {
    GreyImage g;
    if (img.empty()) return g;
    g.w = img.width;
    g.h = img.height;
    g.px.resize(static_cast<size_t>(g.w) * g.h);
    const std::uint8_t* s = img.rgba.data();
    // The weights sum to 256, so the shift by 8 undoes them and white stays 255: (256 * 255 + 128)
    // >> 8 = 255. The 128 rounds to nearest.
    for (size_t i = 0; i < g.px.size(); ++i, s += 4)
        g.px[i] = static_cast<std::uint8_t>((77 * s[0] + 150 * s[1] + 29 * s[2] + 128) >> 8);
    return g;
}

GreyImage CalibDetect::_halve(const GreyImage& l) {
    GreyImage o;
    o.w = l.w / 2;
    o.h = l.h / 2;
    o.px.resize(static_cast<size_t>(o.w) * o.h);
    for (int y = 0; y < o.h; ++y) {
        // Rounding the sides down keeps 2 * x + 1 and the second row inside the source: a width of
        // 7 gives 3 output pixels, which read columns 0 to 5.
        const std::uint8_t* r0 = l.px.data() + static_cast<size_t>(2 * y) * l.w;
        const std::uint8_t* r1 = r0 + l.w;
        std::uint8_t* d = o.px.data() + static_cast<size_t>(y) * o.w;
        for (int x = 0; x < o.w; ++x)
            d[x] = static_cast<std::uint8_t>((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) / 4);
    }
    return o;
}

GreyImage CalibDetect::_shrink(const GreyImage& l) {
    GreyImage g = l;
    for (int i = 0; i < COARSE_SHRINKS; ++i) g = _halve(g);
    return g;
}

int CalibDetect::add_frame(const Image& img) { return add_frame(_luma(img)); }

int CalibDetect::add_frame(const GreyImage& grey) {
    // A picture whose coarse copy would be empty has no scale between the two: refuse it.
    if (grey.empty() || (grey.w >> COARSE_SHRINKS) <= 0 || (grey.h >> COARSE_SHRINKS) <= 0) return -1;
    // The first stored frame fixes the size for the run. Later code indexes every frame with the
    // same offsets and would read out of bounds on a mixed size.
    if (!_full.empty() && (grey.w != _w || grey.h != _h)) return -1;
    GreyImage coarse = _shrink(grey);
    if (_full.empty()) {
        _w = grey.w;
        _h = grey.h;
        _cw = coarse.w;
        _ch = coarse.h;
        _cmax = coarse.px;
    } else {
        // The running maximum serves is_news alone. A search can't use it, since it must leave out
        // the frame being examined.
        for (size_t i = 0; i < _cmax.size(); ++i) _cmax[i] = std::max(_cmax[i], coarse.px[i]);
    }
    _full.push_back(grey);
    _coarse.push_back(std::move(coarse));
    return frame_count() - 1;
}

bool CalibDetect::is_news(const Image& img) const { return is_news(_luma(img)); }

bool CalibDetect::is_news(const GreyImage& grey) const {
    if (_full.empty()) return true;
    if (grey.w != _w || grey.h != _h || grey.empty()) return false;
    GreyImage coarse = _shrink(grey);
    // The sum is an int and doesn't wrap: with a stored maximum of 252 and a contrast of 5 the
    // limit is 257, which no 8-bit pixel reaches, so nearly white spots never count as news.
    for (size_t i = 0; i < _cmax.size(); ++i)
        if (coarse.px[i] >= _cmax[i] + min_contrast) return true;
    return false;
}

std::vector<DiscCandidate> CalibDetect::candidates(int index, int want) const {
    auto fail = [](const char* reason) {
        DiscCandidate c;
        c.reason = reason;
        return std::vector<DiscCandidate>{c};
    };
    if (index < 0 || index >= frame_count() || frame_count() < 2) return fail(NOT_ENOUGH_FRAMES);

    const size_t n = static_cast<size_t>(_cw) * _ch;
    std::vector<int> score(n);
    const GreyImage& own = _coarse[index];
    for (size_t i = 0; i < n; ++i) {
        int others = 0;
        for (int f = 0; f < frame_count(); ++f)
            if (f != index) others = std::max(others, static_cast<int>(_coarse[f].px[i]));
        score[i] = std::max(static_cast<int>(own.px[i]) - others, 0);
    }
    // The noise that half the picture shows anyway.
    std::array<size_t, 256> hist{};
    // Scores are differences of bytes clamped at 0, so they stay within 0 to 255 and index the
    // histogram directly.
    for (int s : score) ++hist[s];
    int baseline = 0;
    // Finds the median score: the first level at which more than half the pixels are counted. With
    // 100 pixels, 40 at 0 and 30 at 1, the count reaches 70 at level 1, so the baseline is 1.
    for (size_t acc = 0; baseline < 256; ++baseline) {
        acc += hist[baseline];
        if (acc > n / 2) break;
    }
    if (baseline > 0)
        for (int& s : score) s = std::max(s - baseline, 0);

    const double scale = static_cast<double>(_w) / _cw;
    std::vector<DiscCandidate> accepted;
    int rejected = 0;
    bool have_cut = false;
    DiscCandidate cut;
    for (int round = 0; round < MAX_CANDIDATES; ++round) {
        size_t best = 0;
        for (size_t i = 1; i < n; ++i)
            if (score[i] > score[best]) best = i;
        // Peaks are taken in falling order, so once the strongest left is too faint, the rest are
        // too.
        if (score[best] < min_contrast) break;
        int c = static_cast<int>(best % _cw), r = static_cast<int>(best / _cw);
        // The half aims at the middle of the coarse pixel: at scale 8, column 10 becomes camera x
        // 84.
        int cx = static_cast<int>((c + 0.5) * scale), cy = static_cast<int>((r + 0.5) * scale);
        DiscCandidate cand = _refine(index, cx, cy, baseline);
        // The peak is cleared by itself because the refine may settle on a box that doesn't cover
        // it, and the next round would then pick it again.
        score[best] = 0;
        if (cand.ok) {
            // Two coarse peaks can lead the refine to the same blob; centres less than 4 camera px
            // apart count as one disc.
            bool repeated = std::any_of(accepted.begin(), accepted.end(), [&](const DiscCandidate& a) {
                return length((a.pos - cand.pos)) < 4.0;
            });
            if (!repeated) {
                accepted.push_back(cand);
                if (static_cast<int>(accepted.size()) >= want) return accepted;
            }
        } else {
            ++rejected;
            // Only the first cut-off blob is kept, which is the one with the strongest coarse
            // peak. It is reported only if no disc passes.
            if (!have_cut && cand.reason.rfind("CUT OFF", 0) == 0) {
                have_cut = true;
                cut = cand;
            }
        }
        // Clears the blob's coarse pixels, accepted or not, with a margin for its blurred rim. At
        // scale 8 a box at x 80 with width 16 clears columns 9 to 13.
        const IntRect& b = cand.box;
        int c0 = std::max(static_cast<int>(b.x / scale) - 1, 0);
        int c1 = std::min(static_cast<int>((b.x + b.w) / scale) + 2, _cw);
        int r0 = std::max(static_cast<int>(b.y / scale) - 1, 0);
        int r1 = std::min(static_cast<int>((b.y + b.h) / scale) + 2, _ch);
        for (int y = r0; y < r1; ++y)
            for (int x = c0; x < c1; ++x) score[static_cast<size_t>(y) * _cw + x] = 0;
    }
    if (!accepted.empty()) return accepted;
    if (have_cut) return {cut};
    return fail(rejected > 0 ? ONLY_MOVEMENT : NOT_SEEN);
}

// Starts with a small window around the coarse peak and repeats with a larger one while the blob
// reaches the window's border. The baseline measured on the coarse picture is subtracted here as
// well.
DiscCandidate CalibDetect::_refine(int index, int cx, int cy, int baseline) const {
    const GreyImage& own = _full[index];
    int h = WINDOW;
    for (;;) {
        int wx0 = std::max(cx - h, 0), wx1 = std::min(cx + h, _w);
        int wy0 = std::max(cy - h, 0), wy1 = std::min(cy + h, _h);
        int ww = std::max(wx1 - wx0, 0), wh = std::max(wy1 - wy0, 0);
        std::vector<int> excess(static_cast<size_t>(ww) * wh);
        int peak = 0;
        for (int y = wy0; y < wy1; ++y)
            for (int x = wx0; x < wx1; ++x) {
                size_t at = static_cast<size_t>(y) * _w + x;
                int others = 0;
                for (int f = 0; f < frame_count(); ++f)
                    if (f != index) others = std::max(others, static_cast<int>(_full[f].px[at]));
                int e = std::max(static_cast<int>(own.px[at]) - others - baseline, 0);
                excess[static_cast<size_t>(y - wy0) * ww + (x - wx0)] = e;
                peak = std::max(peak, e);
            }
        // The floor of 1 keeps pixels without any excess out of the blob, so the weight sum is
        // positive whenever the area is. A peak of 7 gives a threshold of 3.
        int t = std::max(static_cast<int>(peak * THRESH), 1);
        // 64-bit sums: a 768-px window of bright pixels overflows 32 bits.
        std::int64_t sum = 0, sx = 0, sy = 0;
        int area = 0, x0 = _w, y0 = _h, x1 = -1, y1 = -1;
        for (int y = wy0; y < wy1; ++y)
            for (int x = wx0; x < wx1; ++x) {
                int e = excess[static_cast<size_t>(y - wy0) * ww + (x - wx0)];
                if (e < t) continue;
                sum += e;
                sx += static_cast<std::int64_t>(e) * x;
                sy += static_cast<std::int64_t>(e) * y;
                ++area;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        DiscCandidate c;
        c.contrast = peak;
        c.area = area;
        // This must come before the centroid: a window without excess has area 0 and sum 0, and
        // the division would fail.
        if (area < MIN_AREA) {
            c.reason = TOO_SMALL;
            c.box = {wx0, wy0, ww, wh};
            return c;
        }
        double mx = static_cast<double>(sx) / static_cast<double>(sum);
        double my = static_cast<double>(sy) / static_cast<double>(sum);
        c.pos = {mx + 0.5, my + 0.5};
        c.box = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
        // Tested before the window grows, since a larger window can't recover what lies outside
        // the picture. In a 640 px wide frame, a blob pixel in column 0, 1, 638 or 639 is enough.
        if (x0 < EDGE || y0 < EDGE || x1 >= _w - EDGE || y1 >= _h - EDGE) {
            c.reason = CUT_OFF;
            return c;
        }
        bool touches = x0 <= wx0 || y0 <= wy0 || x1 >= wx1 - 1 || y1 >= wy1 - 1;
        // The half-size runs 48, 96, 192, 384 and then stops, which bounds the loop. The threshold
        // is worked out afresh each time, because a larger window may hold a brighter peak.
        if (touches && h < MAX_WINDOW) {
            h *= 2;
            cx = static_cast<int>(mx);
            cy = static_cast<int>(my);
            continue;
        }
        double bw = c.box.w, bh = c.box.h;
        // A full circle fills about 0.79 of its box and an ellipse along the axes does too, so a
        // disc seen at a slant passes. A 30 by 9 box has an aspect of 3.33 and is refused.
        if (area / (bw * bh) < MIN_FILL || std::max(bw / bh, bh / bw) > MAX_ASPECT) {
            c.reason = NOT_A_DISC;
            return c;
        }
        c.ok = true;
        return c;
    }
}

}  // namespace vxr
