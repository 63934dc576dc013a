#pragma once
// TrackViewer: the floating debug panel of the camera tracker: the component's small RGBA preview,
// turned upright for the lens, with the face and hand landmarks, a head reticle and a depth gauge over
// it, and a one-line state. 480 px wide; a drag on the panel moves it, kept inside the screen.
// Does: fetches the preview and the landmarks only when the preview counter advances, rewrites the
// state line at most every 6th frame and only when its text changes; previews are asked for only while
// the panel is open (set_open tells the component). Uploads the preview in draw(), on the main thread.
// Does not: start tracking, or take any input besides the drag. Main thread only; a scene-tree node
// (process once a frame, draw in screen coordinates). Log lines start with "[trackview] ".
//
//   auto* viewer = root.make_child<TrackViewer>(&font13, screen_w, screen_h);
//   viewer->engine = &tracking;
//   viewer->set_open(true);
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/tracking/tracking_engine.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"
#include "platform/scene/node.h"

namespace vxr {

class Font;
class Texture;

// A picture turned by a quarter, half or three-quarter turn as the component's rotation asks for the
// lens (90: counter-clockwise for the rear lens, clockwise for the front; 270 the other way round; 180 a
// half turn; others unturned), then, for the front lens, flipped left to right.
Image upright_preview(const Image& picture, int rot, bool front);

class TrackViewer : public Node {
public:
    static constexpr int PANEL_W = 480;       // px
    static constexpr float PANEL_Y = 140.0f;  // px from the top of the screen
    static constexpr float LABEL_PX = 13.0f;
    static constexpr Color DOT = Color::rgba8(0x00, 0xFF, 0x41);
    static constexpr Color DOT_DIM = Color::rgba8(0x00, 0xFF, 0x41, 89);  // alpha 0.35
    static constexpr Color RETICLE = Color::rgba8(0xED, 0xED, 0xED);
    static constexpr Color BAR_BG = Color::rgba8(255, 255, 255, 38);     // alpha 0.15
    static constexpr Color LABEL_DIM = Color::rgba8(255, 255, 255, 128);  // alpha 0.5

    // `label_font` (13 px) may be null: no state line is drawn. The screen size places and bounds the panel.
    TrackViewer(Font* label_font, int screen_w, int screen_h);
    ~TrackViewer() override;

    TrackingEngine* engine = nullptr;  // set by the controller

    void set_open(bool on);
    bool is_open() const { return _open; }
    void set_screen_size(int w, int h);

    void process(double delta_sec) override;
    bool input(const InputEvent& event) override;
    void draw(Canvas& canvas) override;

    // Readouts (tests, the controller's layout).
    Rect2 panel_rect() const { return {_pos.x, _pos.y, static_cast<float>(PANEL_W), _pic_h}; }
    const std::string& label_text() const { return _label; }
    Color label_color() const { return _label_color; }
    const Image& preview_image() const { return _picture; }
    int label_writes() const { return _label_writes; }
    const std::vector<float>& face_landmarks() const { return _face; }

private:
    void _set_label(const std::string& text, Color color);
    void _refresh_label();
    void _clamp();

    Font* _font;
    int _screen_w, _screen_h;
    bool _open = false;
    Vec2 _pos;
    float _pic_h = PANEL_W * 0.75f;  // the picture area's height; 480 x h / w once a preview came

    std::int64_t _last_seq = -1;
    int _last_rot_logged = -1;
    std::uint64_t _frame = 0;
    Image _picture;        // the upright preview, uploaded at the next draw when `_dirty`
    bool _dirty = false;
    std::shared_ptr<Texture> _texture;
    std::vector<float> _face, _hands;  // x, y pairs, 0..1 of the picture
    double _presence = 0.0;
    std::array<double, 3> _head{};     // x, y, depth

    std::string _label;
    Color _label_color = LABEL_DIM;
    int _label_writes = 0;

    bool _dragging = false;
    int _drag_finger = -1;  // -1: the mouse
};

}  // namespace vxr
