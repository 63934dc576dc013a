/*
 * Turns the component's answers into a small picture with marks over it. On each frame process()
 * reads a one-line preview description, and when its counter has changed it pulls the pixels, the
 * landmarks and the head values into members. draw() paints from those members, so the marks match
 * the last fetch rather than the newest poll. The panel's position is shared: input() moves it, a
 * new picture changes its height, and each of these ends in _clamp(). Nothing is fetched or drawn
 * until set_open(true).
 */
#include "analysis/tracking/track_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "analysis/tracking/tracking_records.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

constexpr Color PANEL_BG = Color::rgba8(0, 0, 0);
constexpr Color PANEL_BORDER = Color::rgba8(0x00, 0xFF, 0x41, 128);  // the accent green at alpha 0.5

// Corner points of a regular polygon in order, starting to the right of the centre. The end point
// is not repeated, so a caller that strokes the ring must ask for a closed line. `segments` must
// be positive.
std::vector<Vec2> circle(Vec2 c, float r, int segments) {
    std::vector<Vec2> pts;
    pts.reserve(static_cast<size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const float a = static_cast<float>(i) * 6.2831853f / static_cast<float>(segments);
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return pts;
}

// `xy` holds x, y pairs as fractions of the panel, and `every` picks each n-th pair: with 3 the
// index steps by 6 floats, giving points 0, 3, 6 and so on. It must be at least 1, or the loop
// would not advance. An odd value left at the end is ignored.
void dots(Canvas& canvas, const std::vector<float>& xy, int every, float r, Color color, Vec2 origin, float w, float h) {
    for (size_t i = 0; i + 1 < xy.size(); i += 2 * static_cast<size_t>(every)) {
        // A pair with a NaN or infinite coordinate is skipped alone; the points after it are still
        // drawn.
        if (!std::isfinite(xy[i]) || !std::isfinite(xy[i + 1])) continue;
        canvas.draw_polygon(circle({origin.x + xy[i] * w, origin.y + xy[i + 1] * h}, r, 12), color);
    }
}

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
    char buf[160];
    va_list ap;
    va_start(ap, f);
    // vsnprintf cuts the text to 159 bytes plus the terminator, so a long label is shortened
    // rather than written past the buffer.
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

}  // namespace

// Turns first and mirrors second, so the flip acts on the upright picture's columns. A quarter
// turn exchanges the sides: for a 4x2 input, counter-clockwise sends pixel (0, 0) to (0, 3) and
// clockwise sends it to (1, 0), both in a 2x4 output.
Image upright_preview(const Image& in, int rot, bool front) {
    const int w = in.width, h = in.height;
    Image out;
    // Quarter turns: counter-clockwise maps (x, y) to (y, w-1-x), clockwise to (h-1-y, x).
    const bool ccw = (rot == 90 && !front) || (rot == 270 && front);
    const bool cw = (rot == 90 && front) || (rot == 270 && !front);
    if (ccw || cw) {
        out = Image::blank(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int dx = ccw ? y : h - 1 - y, dy = ccw ? w - 1 - x : x;
                std::copy_n(in.pixel(x, y), 4, out.pixel(dx, dy));
            }
    } else if (rot == 180) {
        out = Image::blank(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::copy_n(in.pixel(x, y), 4, out.pixel(w - 1 - x, h - 1 - y));
    } else {
        out = in;
    }
    // Swaps whole 4-byte pixels up to half the width; going the full width would swap them back.
    // The middle column of an odd width stays in place.
    if (front) {
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width / 2; ++x) std::swap_ranges(out.pixel(x, y), out.pixel(x, y) + 4, out.pixel(out.width - 1 - x, y));
    }
    return out;
}

TrackViewer::TrackViewer(Font* label_font, int screen_w, int screen_h)
    : Node("TrackViewer"), _font(label_font), _screen_w(screen_w), _screen_h(screen_h) {
    _pos = {static_cast<float>(screen_w - PANEL_W) / 2.0f, PANEL_Y};
    set_visible(false);
}

TrackViewer::~TrackViewer() = default;

// Clearing the last counter makes the next process() fetch a preview even if the counter has not
// moved since the panel was closed. Ending the drag keeps a release missed while closed from
// leaving the panel stuck to the pointer.
void TrackViewer::set_open(bool on) {
    _open = on;
    set_visible(on);
    if (engine) engine->set_viewer(on);
    _last_seq = -1;
    _dragging = false;
}

void TrackViewer::set_screen_size(int w, int h) {
    _screen_w = w;
    _screen_h = h;
    _clamp();
}

void TrackViewer::_set_label(const std::string& text, Color color) {
    // An unchanged text costs no write, and the counter counts real changes only.
    if (text == _label) return;
    _label = text;
    _label_color = color;
    ++_label_writes;
}

void TrackViewer::process(double /*delta_sec*/) {
    ++_frame;
    if (!_open || !engine || !engine->is_running()) {
        if (_open) _set_label("TRACKING OFF", LABEL_DIM);
        return;
    }
    const std::vector<std::string> f = split_fields(engine->preview_info());
    // The description must have exactly four fields: width, height, rotation and counter.
    // Otherwise the frame ends here and the picture, marks and label stay as they were.
    if (f.size() != 4) return;
    const int w = field_int(f[0]), h = field_int(f[1]), rot = field_int(f[2]);
    const double seq_d = field_number(f[3]);
    // Clamping before the cast keeps a huge number inside the 64-bit range, where the conversion
    // would otherwise be undefined. The upper bound lies below 2^53, so whole numbers up to it are
    // exact in a double.
    const auto seq = static_cast<std::int64_t>(std::clamp(seq_d, -1.0, 9.0e15));
    // Compared for difference, not for growth, so a counter that starts again from a low number is
    // still taken. Zero and below mean there is nothing to fetch.
    if (seq != _last_seq && seq > 0) {
        _last_seq = seq;
        std::vector<std::uint8_t> bytes = engine->preview_rgba();
        // Sizes from the component's text: both positive, and the product in 64 bits, so no negative or
        // overflowing pair can pass for the byte count.
        if (w > 0 && h > 0 && bytes.size() == static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4u) {
            Image picture;
            picture.width = w;
            picture.height = h;
            picture.rgba = std::move(bytes);
            const bool front = engine->lens_front();
            if (rot != _last_rot_logged) {
                log_line("trackview", "frame %dx%d rot=%d front=%s", w, h, rot, front ? "true" : "false");
                _last_rot_logged = rot;
            }
            _picture = upright_preview(picture, rot, front);
            // Uses the turned picture's sides: a 320x240 preview turned by a quarter is 240x320,
            // so the panel becomes 480 * 320 / 240 = 640 px high. The height change can push the
            // lower edge off the screen, hence the clamp below.
            _pic_h = static_cast<float>(PANEL_W) * static_cast<float>(_picture.height) / static_cast<float>(_picture.width);
            _dirty = true;
            _clamp();
        }
        // Taken even when the picture was rejected for its size, so the marks can move on over the
        // previous picture.
        _face = engine->debug_landmarks();
        _hands = engine->debug_hand_landmarks();
        _presence = engine->presence();
        _head = engine->head();
    }
    if (_frame % 6 == 0) _refresh_label();
}

// Reads the engine directly instead of the stored head and presence, so the text can be newer than
// the marks. In crowd mode the number of people decides the colour, not the single subject's
// presence.
void TrackViewer::_refresh_label() {
    bool present = engine->presence() >= 0.5;
    std::string text;
    if (engine->mode() == TRACKING_MODE_CROWD) {
        const CrowdCount c = engine->crowd_count();
        text = fmt("CROWD · %d seen (max %d) · conf %.2f", c.n, c.max, c.conf);
        present = c.n > 0;
    } else if (engine->mode() == TRACKING_MODE_CAMERA) {
        text = "CAMERA ONLY · no tracking";
    } else {
        text = fmt("%s · z %.2f", present ? "LOCKED" : "SEARCHING", engine->head()[2]);
    }
    _set_label(text, present ? DOT : LABEL_DIM);
}

// The inner max matters on a screen smaller than the panel: at 400 px wide the upper bound would
// be -80, below the lower one, which std::clamp does not allow. It becomes 0 and the panel sits at
// the left edge.
void TrackViewer::_clamp() {
    _pos.x = std::clamp(_pos.x, 0.0f, std::max(0.0f, static_cast<float>(_screen_w - PANEL_W)));
    _pos.y = std::clamp(_pos.y, 0.0f, std::max(0.0f, static_cast<float>(_screen_h) - _pic_h));
}

// Returns true only for events the drag uses. One pointer owns the drag from press to release, and
// a second finger or the mouse can neither take it over nor end it.
bool TrackViewer::input(const InputEvent& e) {
    if (!_open) return false;
    const Rect2 r = panel_rect();
    const bool inside = e.position.x >= r.x && e.position.x < r.x + r.w && e.position.y >= r.y && e.position.y < r.y + r.h;
    switch (e.type) {
        case InputType::MOUSE_BUTTON:
            if (e.button != MouseButton::LEFT) return false;
            if (e.pressed && inside && !_dragging) {
                _dragging = true;
                _drag_finger = -1;
                return true;
            }
            // The pointer's position is not tested on release, so a drag also ends when the button
            // comes up outside the panel.
            if (!e.pressed && _dragging && _drag_finger < 0) {
                _dragging = false;
                return true;
            }
            return false;
        case InputType::TOUCH_DOWN:
            if (inside && !_dragging) {
                _dragging = true;
                _drag_finger = e.finger;
                return true;
            }
            return false;
        case InputType::TOUCH_UP:
            if (_dragging && e.finger == _drag_finger) {
                _dragging = false;
                return true;
            }
            return false;
        case InputType::MOUSE_MOTION:
        case InputType::TOUCH_MOVE: {
            const bool mine = e.type == InputType::MOUSE_MOTION ? _drag_finger < 0 : e.finger == _drag_finger;
            if (!_dragging || !mine) return false;
            // Movement is added to the clamped position, so travel beyond a screen edge is not
            // stored up and the panel moves as soon as the pointer turns back.
            _pos.x += e.relative.x;
            _pos.y += e.relative.y;
            _clamp();
            return true;
        }
        default:
            return false;
    }
}

void TrackViewer::draw(Canvas& canvas) {
    if (!_open) return;
    const Rect2 r = panel_rect();
    canvas.draw_rect(r, PANEL_BG);
    if (_dirty && !_picture.empty()) {
        if (!_texture) _texture = std::make_shared<Texture>();
        // The texture's storage is reused while the size is unchanged; a turn that exchanges width
        // and height allocates it anew.
        const bool same = _texture->valid() && _texture->width() == _picture.width && _texture->height() == _picture.height;
        if (same) _texture->update(0, 0, _picture.width, _picture.height, _picture.rgba.data());
        else _texture->allocate(_picture.width, _picture.height, TextureFormat::RGBA8, _picture.rgba.data());
        _dirty = false;
    }
    if (_texture && _texture->valid()) canvas.draw_texture_rect(_texture, r, FitMode::STRETCH);

    const Vec2 o{r.x, r.y};
    const float w = r.w, h = r.h;
    dots(canvas, _face, 3, 1.5f, DOT_DIM, o, w, h);
    dots(canvas, _hands, 1, 2.5f, DOT, o, w, h);
    if (_presence >= 0.5) {
        const Vec2 c{o.x + static_cast<float>(_head[0]) * w, o.y + static_cast<float>(_head[1]) * h};
        const std::vector<Vec2> ring = circle(c, 14.0f, 24);
        canvas.draw_polyline(ring, RETICLE, 1.5f, true);
        // The two ticks run from 8 to 20 px either side of the centre, crossing the 14 px ring and
        // leaving the middle clear.
        canvas.draw_line({c.x - 20, c.y}, {c.x - 8, c.y}, RETICLE, 1.5f);
        canvas.draw_line({c.x + 8, c.y}, {c.x + 20, c.y}, RETICLE, 1.5f);
        const float gx = o.x + w - 10;
        canvas.draw_rect({gx, o.y + 8, 4, h - 16}, BAR_BG);
        canvas.draw_line({gx - 2, o.y + h / 2}, {gx + 6, o.y + h / 2}, BAR_BG, 1.0f);
        // Depth 0 is the top of the bar and 1 the bottom. With a 360 px panel, 0.5 gives 8 + 344 *
        // 0.5 = 180, exactly on the middle tick. The clamp keeps the marker on the bar for values
        // outside 0..1.
        const float my = o.y + 8 + (h - 16) * static_cast<float>(std::clamp(_head[2], 0.0, 1.0));
        canvas.draw_rect({gx - 1, my - 3, 6, 6}, DOT);
    }
    // The half-pixel inset puts the 1 px line on pixel centres, inside the panel's edge.
    const Vec2 outline[] = {{r.x + 0.5f, r.y + 0.5f}, {r.x + r.w - 0.5f, r.y + 0.5f}, {r.x + r.w - 0.5f, r.y + r.h - 0.5f},
                            {r.x + 0.5f, r.y + r.h - 0.5f}};
    canvas.draw_polyline(outline, PANEL_BORDER, 1.0f, true);
    if (_font && !_label.empty()) canvas.draw_text(*_font, {r.x + 6, r.y + 4}, _label, _label_color);
}

}  // namespace vxr
