#pragma once
// CalibPatternLayer: the calibration pattern on the projector. It draws straight into the output world,
// outside the output warp, so its marks land in output px of the unwarped frame where the camera wizard
// expects them, and above every other picture there: its owner calls draw() last in the output world's
// draw callback, after the warp, the image mask and the link layers.
// Does: draw CalibPattern::ops() with the canvas: fills, discs as even polygons (the disc detector's
// centroid inherits any asymmetry), rings, lines, and the marker numbers in the interface font at the size
// the pattern gives (96 px). Hidden at creation.
// Does not: decide when it shows (the show controller does, while the wizard needs it), own the output
// world, or lay out the pattern (calib/calib_pattern.h). Main thread; GL context current while drawing.
//
//   CalibPatternLayer pattern(theme->face());
//   output_world.set_draw([&] { warp.draw(canvas); mask.draw(canvas); pattern.draw(canvas); });
//   pattern.set_visible(true);
//   pattern.pattern().show_mode(CalibPattern::Mode::SOLO, 4);
#include <memory>

#include "mapping/calib/calib_pattern.h"

namespace vxr {

class Canvas;
class Font;
class FontFace;

class CalibPatternLayer {
public:
    // Segments of a filled disc's polygon: under 0.02 px from a true circle at the largest radius drawn.
    static constexpr int DISC_SEGMENTS = 96;  // count

    // `face`: the interface font; without one the marker numbers are left out (logged once).
    explicit CalibPatternLayer(std::shared_ptr<FontFace> face);
    ~CalibPatternLayer();
    CalibPatternLayer(const CalibPatternLayer&) = delete;
    CalibPatternLayer& operator=(const CalibPatternLayer&) = delete;

    CalibPattern& pattern() { return _pattern; }
    const CalibPattern& pattern() const { return _pattern; }

    void set_visible(bool v) { _visible = v; }
    bool visible() const { return _visible; }

    // Draws the pattern's current ops when visible; nothing when hidden.
    void draw(Canvas& canvas);

private:
    Font* _font_for(int size_px);

    CalibPattern _pattern;
    bool _visible = false;
    std::shared_ptr<FontFace> _face;
    std::unique_ptr<Font> _font;
    bool _warned_no_font = false;
};

}  // namespace vxr
