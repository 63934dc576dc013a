/*
 * Walks the pattern's list of primitives and turns them into canvas calls, in list order because
 * later ones paint over earlier ones. Positions are passed on in output px, with no scaling here.
 * The font for the marker numbers is made on first use and kept until another size is asked for;
 * without a font face only the text is left out.
 */
#include "mapping/calib_pattern_layer.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/os/log.h"

namespace vxr {
namespace {

Vec2 to_px(Vec2d p) { return {static_cast<float>(p.x), static_cast<float>(p.y)}; }

// The first point is not repeated at the end; the ring's polyline is told to close itself.
std::vector<Vec2> circle(Vec2d c, double r, int segments) {
    std::vector<Vec2> pts;
    pts.reserve(static_cast<size_t>(segments));
    for (int k = 0; k < segments; ++k) {
        double t = 2.0 * std::numbers::pi * k / segments;
        pts.push_back(to_px({c.x + r * std::cos(t), c.y + r * std::sin(t)}));
    }
    return pts;
}

}  // namespace

CalibPatternLayer::CalibPatternLayer(std::shared_ptr<FontFace> face) : _face(std::move(face)) {}

// Defaulted here because the header only forward-declares Font, and unique_ptr needs the full type
// to delete it.
CalibPatternLayer::~CalibPatternLayer() = default;

Font* CalibPatternLayer::_font_for(int size_px) {
    if (!_face) {
        if (!_warned_no_font) log_line("calib", "pattern layer has no font: marker numbers left out");
        _warned_no_font = true;
        return nullptr;
    }
    // Another size replaces the font, so a returned pointer holds only until a call with a
    // different size.
    if (!_font || _font->size() != size_px) _font = std::make_unique<Font>(_face, size_px);
    return _font.get();
}

void CalibPatternLayer::draw(Canvas& canvas) {
    if (!_visible) return;
    Vec2d size = _pattern.out_size();
    Rect2 frame{0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)};
    for (const PatternOp& op : _pattern.ops()) {
        switch (op.kind) {
            case PatternOp::Kind::FILL_BLACK: canvas.draw_rect(frame, COLOR_BLACK); break;
            case PatternOp::Kind::FILL_WHITE: canvas.draw_rect(frame, COLOR_WHITE); break;
            case PatternOp::Kind::DISC: canvas.draw_polygon(circle(op.a, op.radius, DISC_SEGMENTS), COLOR_WHITE); break;
            case PatternOp::Kind::RING:
                canvas.draw_polyline(circle(op.a, op.radius, op.segments), COLOR_WHITE, static_cast<float>(op.width),
                                     true);
                break;
            case PatternOp::Kind::LINE:
                canvas.draw_line(to_px(op.a), to_px(op.b), COLOR_WHITE, static_cast<float>(op.width));
                break;
            case PatternOp::Kind::TEXT: {
                Font* font = _font_for(static_cast<int>(std::lround(op.size)));
                if (!font) break;
                // The op gives where the baseline starts; the canvas places text by its line's top-left.
                canvas.draw_text(*font, to_px({op.a.x, op.a.y - font->ascent()}), op.text, COLOR_WHITE);
                break;
            }
        }
    }
}

}  // namespace vxr
