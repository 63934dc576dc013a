#pragma once
// MaskGuides: the region editor's work drawn on the objects themselves. While the editor is open with its
// guides on, the mask world (the picture the projector gets while masks are edited) shows every mask's
// outline, the selected mask's vertex squares, the draft of a new mask with its closing zone, and a
// crosshair at the finger. Works in output px, with no transform; no input, no state beyond visibility.
// The owner draws it after the region compositor in the mask world's draw callback and calls frame()
// once a frame. Main thread.
//
//   MaskGuides guides;  guides.editor = &region_editor;
//   mask_world.set_draw([&] { regions.draw(canvas); guides.draw(canvas); });
#include <string>
#include <vector>

#include "platform/gfx/geometry.h"

namespace vxr {

class Canvas;
class RegionEditor;

// What the guides read of the editor, afresh every frame.
struct GuideState {
    bool open = false;
    bool guides_on = false;
    std::vector<std::vector<Vec2>> masks;  // each mask's points, output px
    Vec2 output_size{1920, 1080};
    int selected = -1;
    std::string tool = "reshape";
    bool edit = false;
    int marked_vertex = -1;
    bool drawing = false;
    std::vector<Vec2> draft;
    bool cursor_on = false;
    Vec2 cursor;
    float close_radius = 60;  // output px
};

class MaskGuides {
public:
    static constexpr Color GREEN{0.0f, 1.0f, 0.255f, 1.0f};
    static constexpr Color YELLOW{1.0f, 0.867f, 0.0f, 1.0f};
    static constexpr Color RED{1.0f, 0.267f, 0.133f, 1.0f};
    static constexpr Color CURSOR{1.0f, 1.0f, 1.0f, 0.9f};
    static constexpr float LINE_W = 3.0f;      // output px
    static constexpr float POINT_R = 9.0f;     // output px
    static constexpr float CURSOR_GAP = 14.0f; // output px
    static constexpr float DASH = 16.0f;       // output px

    const RegionEditor* editor = nullptr;  // none: never shown

    // Shown while the editor is set, open and has its guides on.
    void frame();
    bool visible() const { return _visible; }
    // Nothing while hidden.
    void draw(Canvas& canvas) const;
    // The drawing itself, for a given state.
    static void draw_state(Canvas& canvas, const GuideState& s);

private:
    bool _visible = false;
};

}  // namespace vxr
