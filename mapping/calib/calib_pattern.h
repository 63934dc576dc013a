#pragma once
// CalibPattern: what the projector shows during calibration, in output px of the unwarped output frame:
// four numbered markers with a centre cross, an all-black frame, one disc of a 3x3 grid, an all-white
// flood, or a few spots. Its static geometry is shared with the grid fit and the wizard's overlay.
// Does: the geometry, the mode state, the drawing as a list of primitives (ops()), and a CPU raster of it
// (render(), for the synthetic test scenes; it strokes the marker numbers instead of using the font).
// Does not: put anything on screen or touch GL; CalibPatternLayer (mapping/calib_pattern_layer.h) draws
// ops() into the output world with the canvas.
#include <string>
#include <vector>

#include "mapping/calib/calib_vec.h"
#include "platform/gfx/image.h"

namespace vxr {

// One drawing primitive, all in output px, always opaque white on what came before.
struct PatternOp {
    enum class Kind { FILL_BLACK, FILL_WHITE, DISC, RING, LINE, TEXT };
    Kind kind = Kind::FILL_BLACK;
    Vec2d a;               // centre (DISC, RING), start (LINE), baseline start (TEXT)
    Vec2d b;               // end (LINE)
    double radius = 0.0;   // DISC, RING
    double width = 0.0;    // line width (RING, LINE)
    int segments = 0;      // RING: drawn as a closed polygon of this many sides
    double size = 0.0;     // TEXT: font size, px
    std::string text;      // TEXT
};

class CalibPattern {
public:
    enum class Mode { ALL = 0, DARK = 1, SOLO = 2, FLOOD = 3, SPOTS = 4 };

    static constexpr double INSET = 0.18;      // relative: markers sit this share of each side in from the edge
    static constexpr double DISC_R = 22.0;     // output px
    static constexpr double RING_R = 46.0;     // output px
    static constexpr double CENTRE_R = 14.0;   // output px; the cross arms reach 3 x this
    static constexpr int LABEL_SIZE = 96;      // px: font size of the marker numbers
    static constexpr double SOLO_R = 34.0;     // output px: a grid disc's and a spot's radius
    static constexpr int GRID_COLS = 3;        // count
    static constexpr int GRID_ROWS = 3;        // count
    static constexpr double GRID_INSET = 0.1;  // relative: grid discs sit this share of each side in from the edge

    Mode mode = Mode::ALL;
    int solo_index = 0;
    std::vector<Vec2d> spots;  // output px, for SPOTS

    CalibPattern() { _redraw(); }

    Vec2d out_size() const { return _out_size; }
    void set_out_size(Vec2d size);

    static std::vector<Vec2d> marker_points(Vec2d size);  // markers 1..4: TL, TR, BR, BL
    static std::vector<Vec2d> grid_points(Vec2d size);    // index 3*row + column, row by row from the top
    static Vec2d solo_point(Vec2d size, int index);       // index clamped to 0..8
    static Vec2d centre_point(Vec2d size) { return size / 2.0; }

    void show_mode(Mode m, int index = 0);
    // The wizard's request carries the mode as an integer; a value outside the modes is ignored (false).
    bool show_mode(int m, int index = 0);
    void show_spots(std::vector<Vec2d> points);

    // The current drawing, rebuilt on every change.
    const std::vector<PatternOp>& ops() const { return _ops; }
    // How many times the drawing was rebuilt (the layer redraws when it changes).
    int redraw_count() const { return _redraws; }

    // The drawing rasterised on the CPU at out_size (rounded), anti-aliased: opaque RGBA, grey levels.
    Image render() const;
    // The same as coverage in 0..1, one float a pixel, row-major.
    std::vector<float> render_coverage(int& w, int& h) const;

private:
    void _redraw();

    Vec2d _out_size{1920.0, 1080.0};
    std::vector<PatternOp> _ops;
    int _redraws = 0;
};

}  // namespace vxr
