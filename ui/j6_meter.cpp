/*
 * Draws two level displays, a vertical meter and a horizontal scope, from values polled on the
 * GlobalBus. Each process call turns the level and a falling peak into whole segment numbers and
 * asks for a redraw when one of them changes; _draw then paints from those stored numbers. A null
 * bus reads as silence. The bus is held by plain pointer, so it has to outlive both controls.
 */
#include "ui/j6_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/sound/global_bus.h"
#include "platform/gfx/font.h"
#include "ui/j6_palette.h"

namespace vxr {

namespace {

Color blend(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// Keeps 1 - d of each colour channel and leaves alpha alone: 0.82 keeps 18 %.
Color darkened(Color c, float d) { return {c.r * (1 - d), c.g * (1 - d), c.b * (1 - d), c.a}; }
Color lightened(Color c, float d) { return {c.r + (1 - c.r) * d, c.g + (1 - c.g) * d, c.b + (1 - c.b) * d, c.a}; }
int rounded(double x) { return static_cast<int>(std::lround(x)); }  // halves away from zero
// std::clamp would let NaN through, so anything not finite becomes 0 first, infinity included.
float clamp01(double v) { return static_cast<float>(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0); }

}  // namespace

J6Meter::J6Meter(const GlobalBus* bus) : Control("j6_meter"), _bus(bus) { set_mouse_filter(MouseFilter::IGNORE); }

void J6Meter::process(double dt) {
    _level = clamp01(_bus ? _bus->level : 0.0);
    // The peak jumps up at once, then falls by PEAK_DECAY per second, but not below the present
    // level.
    if (_level >= _peak) _peak = _level;
    else _peak = std::max(_level, static_cast<float>(_peak - PEAK_DECAY * dt));
    int lit = rounded(_level * SEGMENTS);
    // Index of the highest segment the peak reaches, or -1 for none. With 10 segments, a peak of
    // 0.42 gives ceil(4.2) - 1 = 4, while a level of 0.42 lights 4 segments, 0 to 3, so the marker
    // sits just above them.
    int peak_seg = std::clamp(static_cast<int>(std::ceil(_peak * SEGMENTS)) - 1, -1, SEGMENTS - 1);
    // _drawn_once makes the first call ask for a redraw even if both numbers equal their starting
    // values.
    if (lit != _lit || peak_seg != _peak_seg || !_drawn_once) {
        _lit = lit;
        _peak_seg = peak_seg;
        _drawn_once = true;
        queue_redraw();
    }
}

void J6Meter::_draw(Canvas& c) {
    float H = size().y, W = size().x;
    float s = (H - (SEGMENTS - 1) * SEG_GAP) / SEGMENTS;
    // The gaps alone use up the height, so there is no room for segments.
    if (s <= 0) return;
    auto seg_color = [](int i) { return blend(J6Palette::GREEN, J6Palette::RED, static_cast<float>(i) / (SEGMENTS - 1)); };
    for (int i = 0; i < SEGMENTS; ++i) {
        // Segments count from the bottom: i = 0 has its top edge at H - s.
        float y = H - (i + 1) * s - i * SEG_GAP;
        Color col = seg_color(i);
        fill_rect(c, {0, y, W, s}, i < _lit ? col : darkened(col, 0.82f));
    }
    if (_peak_seg >= 0) {
        float top = H - (_peak_seg + 1) * s - _peak_seg * SEG_GAP;
        fill_rect(c, {0, top - 1, W, 3}, lightened(seg_color(_peak_seg), 0.35f));
    }
}

AudioScope::AudioScope(GlobalBus* bus) : Control("audio_scope"), _bus(bus) {
    set_mouse_filter(MouseFilter::IGNORE);
    set_custom_minimum_size({0, BAR_H});
    set_h_expand(true);
    // Each beat sets the flash to full; process lets it fade.
    if (_bus) _onset_conn = _bus->beat.connect([this] { _flash = 1.0f; });
    visibility_changed.connect([this] {
        if (is_visible()) _reset();
    });
}

// The beat handler captures this, so it must be disconnected before the scope goes, or the next
// beat would write to freed memory.
AudioScope::~AudioScope() {
    if (_bus) _bus->beat.disconnect(_onset_conn);
}

void AudioScope::_reset() {
    _peak = 0;
    _hold = 0;
    _flash = 0;
}

void AudioScope::process(double dt) {
    // Only while on screen; shown again (by itself or by an ancestor), it starts over.
    bool shown = is_visible_in_tree();
    if (!shown) {
        _was_shown = false;
        return;
    }
    if (!_was_shown) _reset();
    _was_shown = true;
    _level = clamp01(_bus ? _bus->level : 0.0);
    // Three stages: a new peak restarts the hold, the hold runs down, and only in later frames
    // does the peak fall.
    if (_level >= _peak) {
        _peak = _level;
        _hold = static_cast<float>(PEAK_HOLD_SEC);
    } else if (_hold > 0) {
        _hold = std::max(0.0f, static_cast<float>(_hold - dt));
    } else {
        _peak = std::max(_level, static_cast<float>(_peak - PEAK_DECAY * dt));
    }
    _flash = std::max(0.0f, static_cast<float>(_flash - FLASH_DECAY * dt));
    int lit = rounded(_level * SEGMENTS);
    int peak_seg = std::clamp(static_cast<int>(std::ceil(_peak * SEGMENTS)) - 1, -1, SEGMENTS - 1);
    int floor_seg = std::clamp(rounded(clamp01(_bus ? _bus->beat_min_level : 0.0) * SEGMENTS), 0, SEGMENTS);
    // Rounded up so that a flash still fading keeps at least step 1. In steps, it needs a redraw
    // only when the step changes: with 4 steps, 0.3 gives step 2 and an outline alpha of 0.5.
    int flash_step = static_cast<int>(std::ceil(_flash * FLASH_STEPS));
    if (lit != _lit || peak_seg != _peak_seg || floor_seg != _floor_seg || flash_step != _flash_step) {
        _lit = lit;
        _peak_seg = peak_seg;
        _floor_seg = floor_seg;
        _flash_step = flash_step;
        queue_redraw();
    }
}

void AudioScope::_draw(Canvas& c) {
    float W = size().x, H = size().y;
    // VALUE_W is kept free on the right for the number; a control no wider than that draws
    // nothing.
    float b = std::max(0.0f, W - VALUE_W);
    if (b <= 0) return;
    float w = b / SEGMENTS;
    float h = std::min(H, BAR_H);
    fill_rect(c, {0, 0, b, h}, darkened(J6Palette::GREEN, 0.88f));
    float F = static_cast<float>(std::max(_floor_seg, 0)) * w;
    if (_lit > 0) {
        float L = static_cast<float>(_lit) * w;
        // The lit part is split at the beat floor F. With 6 segments lit and the floor at 4, the
        // first four are dim and the last two bright.
        fill_rect(c, {0, 0, std::min(L, F), h}, darkened(J6Palette::GREEN, 0.55f));
        if (L > F) fill_rect(c, {F, 0, L - F, h}, J6Palette::GREEN);
    }
    fill_rect(c, {F - 1, -3, 3, h + 6}, J6Palette::RED);
    if (_peak_seg >= 0) fill_rect(c, {static_cast<float>(_peak_seg) * w, 0, 3, h}, J6Palette::TEXT);
    if (_flash > 0)
        outline_rect(c, {0, 0, b, h}, 3, J6Palette::GREEN.with_alpha(static_cast<float>(_flash_step) / FLASH_STEPS));
    if (font) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(_peak));
        Theme* t = theme();
        Font* f = font.get();
        // Keeps the resized font alive while f points to it. Without a theme the font is used at
        // its own size.
        std::shared_ptr<Font> sized;
        if (f->size() != 22 && t) {
            sized = t->font(22, f->glyph_spacing());
            f = sized.get();
        }
        float tw = f->text_width(text);
        // Right-aligns the peak value so that it ends 12 px from the control's right edge,
        // whatever its width.
        float box_x = b + 12, box_w = VALUE_W - 24;
        float baseline = h / 2 + 8;
        draw_string(c, *f, {box_x + box_w - tw, baseline - f->ascent()}, text, J6Palette::TEXT);
    }
}

}  // namespace vxr
