// The calibration wizard's screen: the camera view fitted between the hint line and the strip, the
// strip's captions and enabled states, the hint, the overlay (projector frame, centre ring, wall lines,
// surface, points with tags), the magnifier, and the editing of points by touch or mouse.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mapping/calib/calib_wall.h"
#include "mapping/calib_wizard.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/style.h"
#include "ui/j6_look.h"
#include "ui/j6_palette.h"

namespace vxr {

namespace {

constexpr Color GREEN = J6Palette::GREEN;

bool is_zero(Vec3d v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

ButtonLook strip_look() { return j6_button_look(J6Palette::TEXT, 0.55f, 0.12f, 6); }

}  // namespace

// Builds the hint and the strip once; a later call finds _hint set and returns, so no second strip
// is added. _render() takes a set _hint as the sign that the buttons exist, so both are made here
// together.
void CalibEditor::_build_screen() {
    if (_hint) return;
    _hint = make<Label>("");
    _hint->set_anchors(0, 0, 1, 0);
    _hint->set_offsets(0, 0, 0, HINT_H);
    _hint->set_align(HAlign::CENTER, VAlign::CENTER);
    _hint->set_color(J6Palette::TEXT);
    _hint->set_font_size(18);
    _hint->set_overrun(Overrun::CLIP);
    _hint->set_mouse_filter(MouseFilter::IGNORE);
    _strip = make<HBox>(0);
    _strip->set_anchors(0, 1, 1, 1);
    _strip->set_offsets(0, -STRIP_H, 0, 0);
    // captions, actions and _buttons share one index, so a button that moves must move in both
    // arrays and still match the slot button() looks up.
    const std::array<const char*, 6> captions = {"ESC", "AUTO", "FREEZE", "UNDO", "NEXT", "DONE"};
    const std::array<void (CalibEditor::*)(), 6> actions = {&CalibEditor::press_esc,  &CalibEditor::press_auto,
                                                             &CalibEditor::press_freeze, &CalibEditor::press_undo,
                                                             &CalibEditor::press_next, &CalibEditor::press_done};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto* b = _strip->make<Button>(captions[i]);
        b->set_h_expand(true);
        b->set_custom_minimum_size({0, STRIP_H});
        b->set_font_size(18);
        b->set_look(strip_look());
        auto fn = actions[i];
        b->pressed.connect([this, fn] { (this->*fn)(); });
        _buttons[i] = b;
    }
    button(Btn::DONE)->set_state_text(ButtonState::NORMAL, GREEN);
}

void CalibEditor::_resized() { _layout(); }

// Nothing to place by hand: image_rect() works from the current size on each call and the widgets
// hang on anchors, so a redraw is enough.
void CalibEditor::_layout() { queue_redraw(); }

Rect2d CalibEditor::image_rect() const {
    const Vec2 s = size();
    const double top = HINT_H;
    // At least 1 px high, because fit_rect() hands back the area itself when a side is empty and
    // the picture's aspect would be lost.
    const double h = std::max(1.0, static_cast<double>(s.y) - STRIP_H - top);
    return calib::fit_rect({0.0, top, static_cast<double>(s.x), h}, {0.0, 0.0, _cam_size.x, _cam_size.y});
}

// Scales camera px into the fitted picture without clamping, so points off the picture land off it
// on screen too. With a camera 1600 px wide and a picture 800 wide at x = 100, camera x 400
// becomes 300.
Vec2 CalibEditor::to_screen(Vec2d cam) const {
    const Rect2d r = image_rect();
    return {static_cast<float>(r.x + cam.x / _cam_size.x * r.w), static_cast<float>(r.y + cam.y / _cam_size.y * r.h)};
}

Vec2d CalibEditor::to_camera(Vec2 screen) const {
    const Rect2d r = image_rect();
    if (!(r.w > 0) || !(r.h > 0)) return {};
    return {(screen.x - r.x) / r.w * _cam_size.x, (screen.y - r.y) / r.h * _cam_size.y};
}

// Decides which list a step edits; pointer handling, captions and drawing go through it. LIVE
// falls to the surface list, but _pointer() and _draw() return before touching points in that
// step.
std::vector<Vec2d>& CalibEditor::_points() {
    switch (_step) {
        case Step::MARKERS: return _markers;
        case Step::WALL: return _wall;
        default: return _surface;
    }
}

const std::vector<Vec2d>& CalibEditor::_points() const { return const_cast<CalibEditor*>(this)->_points(); }

// The three are reset together: _hold_pointer decides who may move a point, _hold_index which one
// is drawn as held and shown in the magnifier.
void CalibEditor::_drop_hold() {
    _hold_pointer = NO_POINTER;
    _hold_index = -1;
    _hold_offset = {};
}

// ---------------------------------------------------------------------------------------------------------
// Pointers.

bool CalibEditor::_pointer(const PointerEvent& ev) {
    // The return value tells whether the event was used here. Points cannot be edited in LIVE or
    // while _busy is set.
    if (!_active || _step == Step::LIVE || _busy) return false;
    const Vec2 p = ev.position;
    auto clamp_cam = [this](Vec2d c) {
        return Vec2d{std::clamp(c.x, 0.0, _cam_size.x), std::clamp(c.y, 0.0, _cam_size.y)};
    };
    std::vector<Vec2d>& pts = _points();
    switch (ev.phase) {
        case PointerPhase::DOWN: {
            // Only one pointer edits at a time; another finger going down is swallowed so it
            // cannot add a stray point.
            if (_hold_pointer != NO_POINTER) return true;
            const Rect2d r = image_rect();
            // The margin lets a point on the picture's very edge be grabbed from just outside.
            const double grow = GRAB_RADIUS / 2.0;
            if (p.x < r.x - grow || p.y < r.y - grow || p.x > r.x + r.w + grow || p.y > r.y + r.h + grow) return false;
            // An accepted touch ends the automatic status of this step's points, even when it adds
            // nothing because the list is full. That case still calls _render(), since captions
            // and hint depend on these values.
            if (_step == Step::SURFACE) _auto_placed = false;
            if (_step == Step::MARKERS) _markers_auto = false;
            if (_step == Step::WALL) _lines_info.clear();
            const float reach = _step == Step::WALL ? WALL_GRAB_RADIUS : GRAB_RADIUS;
            int best = -1;
            // Starting at the reach makes one comparison do both jobs: points at or beyond it are
            // ignored, and the nearest of the rest wins, the lower index on a tie. Distances are
            // in screen px, so the reach does not change with the camera's resolution.
            float best_d = reach;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Vec2 s = to_screen(pts[i]);
                const float d = std::hypot(s.x - p.x, s.y - p.y);
                if (d < best_d) {
                    best_d = d;
                    best = static_cast<int>(i);
                }
            }
            const Vec2d at = clamp_cam(to_camera(p));
            if (best < 0) {
                if (static_cast<int>(pts.size()) >= _capacity()) {
                    _render();
                    return true;
                }
                pts.push_back(at);
                best = static_cast<int>(pts.size()) - 1;
            }
            // The hold has to be set before _points_changed(), which leaves the wall unsolved
            // while a pointer is down.
            _hold_pointer = ev.pointer;
            _hold_index = best;
            // Keeps the point from jumping under the finger: a point at camera x 500 touched at
            // 510 gives an offset of -10, and a move to 530 puts it at 520. A new point gets a
            // zero offset.
            _hold_offset = pts[static_cast<std::size_t>(best)] - at;
            _points_changed();
            return true;
        }
        case PointerPhase::MOVE:
            if (ev.pointer != _hold_pointer) return false;
            // The index is checked again in case the list has become shorter since DOWN.
            if (_hold_index >= 0 && _hold_index < static_cast<int>(pts.size())) {
                pts[static_cast<std::size_t>(_hold_index)] = clamp_cam(to_camera(p) + _hold_offset);
                _points_changed();
            }
            return true;
        case PointerPhase::UP:
            if (ev.pointer != _hold_pointer) return false;
            // Dropped first, because _points_changed() tries the wall only with no pointer held.
            // The other steps were already updated on each move and need just a redraw without the
            // held look.
            _drop_hold();
            if (_step == Step::WALL) _points_changed();
            else _render();
            return true;
    }
    return false;
}

// The point stays where the last move left it; unlike UP, this does not try the wall.
void CalibEditor::_pointer_cancelled(int pointer) {
    if (pointer == _hold_pointer) {
        _drop_hold();
        _render();
    }
}

void CalibEditor::_points_changed() {
    // A note hides the step's own hint, so an edit clears it.
    _note.clear();
    switch (_step) {
        case Step::MARKERS: _solve_markers(); break;
        case Step::SURFACE: _apply_surface(); break;
        case Step::WALL:
            // In this order _apply_wall() runs only with the full set of points and no finger
            // down; when it returns true, the _render() below is skipped.
            if (_wall.size() == WALL_POINTS && _hold_pointer == NO_POINTER && _apply_wall(false)) return;
            break;
        case Step::LIVE: break;
    }
    _render();
}

// ---------------------------------------------------------------------------------------------------------
// Strip and hint.

void CalibEditor::refresh_hint() {
    if (_active) _render();
}

// Works out the captions, enabled states and hint afresh from the editor's state, so one call
// after a change is enough. Before _build_screen() has run there are no widgets, and only a redraw
// is queued.
void CalibEditor::_render() {
    if (_hint) {
        const int n = static_cast<int>(_points().size());
        const bool gravity = !is_zero(_frozen_g);
        const bool map = _cam_to_out.has_value();
        // Both are needed: touching a corner clears _auto_placed, and the captions go back to WALL
        // and MARKERS even if _wall_square is still set.
        const bool square = _wall_square && _auto_placed;
        std::string second = "AUTO", fifth = "NEXT";
        bool second_on = false, undo_on = false, fifth_on = false;
        switch (_step) {
            case Step::LIVE: second_on = !_busy; break;
            case Step::MARKERS:
                undo_on = n > 0 && !_busy;
                fifth_on = !_busy && map;
                break;
            case Step::SURFACE:
                second = square ? "FROM HERE" : "WALL";
                second_on = !_busy && map;
                undo_on = n > 0 && !_busy;
                fifth = square ? "LINES" : "MARKERS";
                fifth_on = !_busy;
                break;
            case Step::WALL:
                second = "BACK";
                second_on = !_busy;
                undo_on = n > 0 && !_busy;
                fifth = "SENSOR";
                // SENSOR puts gravity in place of the plumb lines, so it needs both level lines (4
                // points) and a known gravity.
                fifth_on = !_busy && n >= 4 && gravity;
                break;
        }
        button(Btn::AUTO)->set_text(second);
        button(Btn::AUTO)->set_disabled(!second_on);
        button(Btn::FREEZE)->set_text(_step == Step::LIVE ? "FREEZE" : "RETAKE");
        button(Btn::FREEZE)->set_disabled(_busy);
        button(Btn::UNDO)->set_disabled(!undo_on);
        button(Btn::NEXT)->set_text(fifth);
        button(Btn::NEXT)->set_disabled(!fifth_on);
        button(Btn::DONE)->set_disabled(_busy);
        // ESC stays enabled even while _busy is set, so there is a way out.
        button(Btn::ESC)->set_disabled(false);
        _hint->set_text(_hint_text());
    }
    queue_redraw();
}

std::string CalibEditor::_hint_text() const {
    // A note takes the place of the step's text, but the prefixes at the end are still added.
    std::string text = _note;
    if (text.empty()) {
        const int n = static_cast<int>(_points().size());
        const std::string verdict = _verdict.empty() ? "" : _verdict + " \u00B7 ";
        char b[320];
        switch (_step) {
            case Step::LIVE:
                text = "FRAME THE WHOLE PROJECTION \u2014 REST THE PHONE ON SOMETHING, NOT IN THE HAND \u2014 AUTO, OR "
                       "FREEZE TO TAP THE 4 MARKERS";
                break;
            case Step::MARKERS:
                if (n < 4) {
                    std::snprintf(b, sizeof b, "TAP THE CENTRE OF MARKER %d", n + 1);
                    text = b;
                } else {
                    text = "THE RING SHOULD SIT ON THE CENTRE CROSS \u2014 DRAG TO FIX, THEN NEXT";
                }
                break;
            case Step::SURFACE:
                if (n < 4) {
                    text = _auto_info + "TAP THE SURFACE'S " + CORNER_NAMES[static_cast<std::size_t>(n)] +
                           " CORNER (AS THE WALL LOOKS)";
                } else if (_auto_placed && _wall_square) {
                    text = "SQUARE ON THE WALL \u00B7 " + (_lines_info.empty() ? std::string("YOUR LINES") : _lines_info) +
                           " \u00B7 " + verdict + "RIGHT FACING IT, SKEWED FROM THE SIDE \u2014 FROM HERE FLIPS";
                } else if (_auto_placed && !_wall_reason.empty() && _wall.size() < 4) {
                    // The reason is shown only while fewer than two level lines exist; after that
                    // the plainer text below takes over.
                    text = _auto_info + verdict + "SQUARE AS SEEN FROM THE PHONE ONLY \u00B7 " + _wall_reason +
                           " \u00B7 WALL: TAP LINES";
                } else if (_auto_placed) {
                    text = _auto_info + verdict + "SQUARE AS SEEN FROM THE PHONE \u2014 WALL SQUARES IT FOR PEOPLE FACING IT";
                } else {
                    text = "THE PICTURE IS ON THE WALL \u2014 DRAG A CORNER TO ADJUST \u2014 DONE KEEPS IT";
                }
                break;
            case Step::WALL:
                // n counts points, two to a line: 0 and 1 ask for the first level line, 2 and 3
                // for the second, 4 and 5 for the first plumb line, 6 and up for the second.
                if (n < 2) {
                    text = "LEVEL 1 OF 2 \u2014 TAP 2 POINTS, FAR APART, ON A LINE THAT IS LEVEL ON THE WALL (SHELF, "
                           "SKIRTING, CEILING)";
                } else if (n < 4) {
                    text = "LEVEL 2 OF 2 \u2014 AND ON ANOTHER, AS FAR ABOVE OR BELOW THE FIRST AS YOU CAN";
                } else if (n == 4 && !_lines_info.empty()) {
                    // A touch on the picture clears _lines_info, so after a drag the same four
                    // points lead to the plumb hint instead.
                    text = "THE LEVEL LINES IT FOUND \u2014 DRAG AN END TO FIX ONE, UNDO TO TAP YOUR OWN \u2014 THEN "
                           "SENSOR (BACK LEAVES IT)";
                } else if (n < 6) {
                    text = std::string("PLUMB \u2014 ") +
                           (!is_zero(_frozen_g) ? "SENSOR USES THE PHONE'S GRAVITY, OR " : "") +
                           "TAP 2 POINTS, FAR APART, ON A VERTICAL EDGE (DOOR FRAME, CORNER)";
                } else {
                    text = "PLUMB 2 OF 2 \u2014 AND ON ANOTHER, ON THE OTHER SIDE OF THE PICTURE IF YOU CAN";
                }
                break;
        }
    }
    if (dry_run) text = "NO PROJECTOR LINK \u00B7 " + text;
    // Added last, so it stands in front of the dry-run prefix.
    if (heat_provider && heat_provider() >= 3) text = "PHONE HOT \u2014 BE QUICK \u00B7 " + text;
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// Drawing.

const Image* CalibEditor::_view_still() const {
    if (_step == Step::LIVE) return nullptr;
    // Has to choose the same picture as _view_texture(): the magnifier is placed by this choice
    // and filled from that one.
    if (_step == Step::SURFACE && !_flood.empty()) return &_flood;
    return _still.empty() ? nullptr : &_still;
}

std::shared_ptr<Texture> CalibEditor::_view_texture() {
    if (_step == Step::LIVE) return camera_texture_provider ? camera_texture_provider() : nullptr;
    const bool flood = _step == Step::SURFACE && !_flood.empty();
    Image& im = flood ? _flood : _still;
    std::shared_ptr<Texture>& tex = flood ? _flood_tex : _still_tex;
    bool& dirty = flood ? _flood_dirty : _still_dirty;
    if (im.empty()) return nullptr;
    if (!tex || dirty) {
        // Uploads into a fresh texture and swaps it in only on success; after a failure the flag
        // is left as it was and the next draw tries again.
        auto t = std::make_shared<Texture>();
        if (!t->upload_image(im, false)) return nullptr;
        tex = std::move(t);
        dirty = false;
    }
    return tex;
}

std::optional<Vec2> CalibEditor::loupe_centre() const {
    if (_hold_index < 0 || !_view_still()) return std::nullopt;
    const std::vector<Vec2d>& pts = _points();
    if (_hold_index >= static_cast<int>(pts.size())) return std::nullopt;
    const Vec2 p = to_screen(pts[static_cast<std::size_t>(_hold_index)]);
    const float half = LOUPE_SIZE / 2.0f;
    // Above the point, where the finger does not cover it, or below when the box would cross the
    // top edge. Were the size 200 and the gap 150, a point at y = 200 would put the box's top at
    // -50, so its centre goes to 350.
    float y = p.y - LOUPE_GAP;
    if (y - half < 0.0f) y = p.y + LOUPE_GAP;
    // The inner max keeps the upper bound from falling below the lower one on a narrow widget,
    // which std::clamp does not allow.
    const float x = std::clamp(p.x, half, std::max(size().x - half, half));
    return Vec2{x, y};
}

void CalibEditor::_draw(Canvas& c) {
    const float a = draw_alpha();
    // Multiplies the widget's own alpha into each colour, so the overlay fades with the screen.
    auto col = [a](Color k, float alpha = 1.0f) { return k.with_alpha(alpha * a); };
    c.draw_rect(local_rect(), col(J6Palette::BLACK));
    const Rect2d r = image_rect();
    const Rect2 img{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.w), static_cast<float>(r.h)};
    std::shared_ptr<Texture> view = _active ? _view_texture() : nullptr;
    if (view) c.draw_texture_rect(view, img);
    if (!_active || _step == Step::LIVE) return;

    // The projector's frame, and in MARKERS the ring the centre cross should sit in.
    const Vec2d out = _out_size();
    // The loop stops at the first corner that cannot be mapped, and with fewer than four corners
    // no outline is drawn rather than a wrong one.
    if (_out_to_cam) {
        std::vector<Vec2> frame;
        for (Vec2d p : calib::frame_corners(out)) {
            const Vec2d q = _out_to_cam->apply(p);
            if (!is_finite(q)) break;
            frame.push_back(to_screen(q));
        }
        if (frame.size() == 4) c.draw_polyline(frame, col(GREEN, 0.45f), 1.5f, true);
        if (_step == Step::MARKERS) {
            const Vec2d q = _out_to_cam->apply(CalibPattern::centre_point(out));
            if (is_finite(q)) {
                std::vector<Vec2> ring;
                const Vec2 s = to_screen(q);
                for (int i = 0; i < 48; ++i) {
                    const float t = static_cast<float>(i) / 48.0f * 6.2831853f;
                    ring.push_back({s.x + 16.0f * std::cos(t), s.y + 16.0f * std::sin(t)});
                }
                c.draw_polyline(ring, col(GREEN), 2.0f, true);
            }
        }
    }
    // Wall lines, extended well past both points.
    const bool square = _wall_square && _auto_placed;
    if (_step == Step::WALL || (_step == Step::SURFACE && square)) {
        const float alpha = _step == Step::WALL ? 0.6f : 0.3f;
        for (std::size_t i = 0; i + 1 < _wall.size(); i += 2) {
            const Vec2 p = to_screen(_wall[i]), q = to_screen(_wall[i + 1]);
            const float l = std::hypot(q.x - p.x, q.y - p.y);
            // Two points on the same spot have no direction, and dividing by l would give NaN.
            if (!(l > 0.0f)) continue;
            const Vec2 d{(q.x - p.x) / l, (q.y - p.y) / l};
            c.draw_line(p - d * 3000.0f, q + d * 3000.0f, col(GREEN, alpha), 1.5f);
        }
    }
    if (_step == Step::SURFACE && _surface.size() >= 2) {
        std::vector<Vec2> poly;
        for (Vec2d p : _surface) poly.push_back(to_screen(p));
        // The outline stays open until the fourth corner is set.
        c.draw_polyline(poly, col(GREEN), 2.0f, _surface.size() == 4);
    }
    // The points.
    const std::vector<Vec2d>& pts = _points();
    std::shared_ptr<Font> font = theme() ? theme()->font(22) : nullptr;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vec2 s = to_screen(pts[i]);
        c.draw_line({s.x - 18, s.y}, {s.x + 18, s.y}, col(GREEN), 2.0f);
        c.draw_line({s.x, s.y - 18}, {s.x, s.y + 18}, col(GREEN), 2.0f);
        std::vector<Vec2> circle;
        for (int k = 0; k < 40; ++k) {
            const float t = static_cast<float>(k) / 40.0f * 6.2831853f;
            circle.push_back({s.x + 26.0f * std::cos(t), s.y + 26.0f * std::sin(t)});
        }
        c.draw_polyline(circle, col(GREEN), static_cast<int>(i) == _hold_index ? 3.0f : 1.5f, true);
        std::string tag;
        // Wall points are tagged by line, the level ones first: indices 0 and 1 are L1, 2 and 3
        // L2, 4 and 5 P1, 6 and 7 P2.
        if (_step == Step::MARKERS) tag = std::to_string(i + 1);
        else if (_step == Step::WALL) tag = std::string(i < 4 ? "L" : "P") + std::to_string((i % 4) / 2 + 1);
        else tag = CORNER_TAGS[i % 4];
        if (font) c.draw_text(*font, {s.x + 30.0f, s.y - 14.0f - 22.0f}, tag, col(J6Palette::TEXT));
    }
    // The magnifier.
    if (std::optional<Vec2> centre = loupe_centre(); centre && view && _hold_index >= 0) {
        const float half = LOUPE_SIZE / 2.0f;
        const Rect2 box{centre->x - half, centre->y - half, LOUPE_SIZE, LOUPE_SIZE};
        c.draw_rect(box, col(J6Palette::BLACK));
        const Vec2d p = pts[static_cast<std::size_t>(_hold_index)];
        // The part of the source square inside the still, drawn where it falls in the box (the rest stays black).
        const double x0 = p.x - LOUPE_SRC / 2.0, y0 = p.y - LOUPE_SRC / 2.0;
        // Clips the source square to the picture. Were it 100 px shown at 200, a point at x = 20
        // would give x0 = -30 and a visible part from 0 to 70, drawn 60 px into the box and 140
        // wide.
        const double cx0 = std::max(0.0, x0), cy0 = std::max(0.0, y0);
        const double cx1 = std::min(_cam_size.x, x0 + LOUPE_SRC), cy1 = std::min(_cam_size.y, y0 + LOUPE_SRC);
        if (cx1 > cx0 && cy1 > cy0) {
            const double k = LOUPE_SIZE / LOUPE_SRC;
            const Rect2 dst{static_cast<float>(box.x + (cx0 - x0) * k), static_cast<float>(box.y + (cy0 - y0) * k),
                            static_cast<float>((cx1 - cx0) * k), static_cast<float>((cy1 - cy0) * k)};
            const Rect2 uv{static_cast<float>(cx0 / _cam_size.x), static_cast<float>(cy0 / _cam_size.y),
                           static_cast<float>((cx1 - cx0) / _cam_size.x), static_cast<float>((cy1 - cy0) / _cam_size.y)};
            c.draw_texture_region(view, dst, uv, col(COLOR_WHITE));
        }
        c.draw_polyline(std::vector<Vec2>{{box.x, box.y}, {box.right(), box.y}, {box.right(), box.bottom()}, {box.x, box.bottom()}},
                        col(GREEN), 2.0f, true);
        // The cross marks the held point itself, since the source square is centred on it even
        // when part of the square is cut off.
        c.draw_line({box.x, centre->y}, {box.right(), centre->y}, col(GREEN, 0.7f), 1.0f);
        c.draw_line({centre->x, box.y}, {centre->x, box.bottom()}, col(GREEN, 0.7f), 1.0f);
    }
}

}  // namespace vxr
