#pragma once
// Canvas: batched 2D drawing into the current target, in target pixels with y down and (0,0) top-left.
// Does: rectangles, textured rectangles with STRETCH / COVER / CONTAIN, modulate colour and alpha, lines
// and polylines, filled polygons (ear-clipped; a self-crossing outline falls back to a fan), triangle
// meshes with UVs, text, shader materials, and clipping polygons (even-odd, through the stencil; nested
// clips intersect, up to 8 deep; the target needs clip_enabled). Normal alpha blending. Items that share a
// texture and have no material go to the GPU as one draw call: an item joins the earliest batch still
// open for its texture that nothing drawn after that batch overlaps (by bounds in target pixels), so items
// that do not overlap may reach the GPU out of order, which changes no pixel, and an interface's
// alternating pictures and labels take a few batches, not two per cell. An item with a material is drawn
// on its own, because its ITEM_SIZE is its own; a clip, a material or a full-target fill sends every
// open batch first.
// Does not: own targets or decide when they draw (render_graph.h); hold drawables between frames.
// Who calls it: the render backend brackets each target with begin()/end(); drawables call the draw_*
// functions in between, from a target's draw callback. Main thread, context current.
//
//   canvas.draw_rect({0, 0, 100, 50}, Color::rgba8(255, 191, 0));
//   canvas.draw_texture_rect(video, {0, 0, 1920, 1080}, FitMode::COVER);
//   canvas.push_clip_polygon(outline);  ... children ...  canvas.pop_clip();
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gfx/geometry.h"
#include "platform/gfx/gl.h"

namespace vxr {

class Font;
class Material;
class Mesh2D;
class ShaderLibrary;
class ShaderProgram;
class Texture;

enum class FitMode { STRETCH, COVER, CONTAIN };

// Where a texture of tex_w x tex_h lands in `dst` under `fit`, and which part of it is shown (UVs).
struct FitResult {
    Rect2 rect;
    Rect2 uv;
};
FitResult fit_texture(int tex_w, int tex_h, Rect2 dst, FitMode fit);

// An affine map applied to every position drawn: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Transform2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    static Transform2D translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
    // Turns a w x h area by 180 degrees about its centre (a flipped interface).
    static Transform2D rotation_180(float w, float h) { return {-1, 0, 0, -1, w, h}; }
    friend Transform2D operator*(const Transform2D& m, const Transform2D& n) {  // m after n
        return {m.a * n.a + m.c * n.b, m.b * n.a + m.d * n.b, m.a * n.c + m.c * n.d,
                m.b * n.c + m.d * n.d, m.a * n.tx + m.c * n.ty + m.tx, m.b * n.tx + m.d * n.ty + m.ty};
    }
};

class Canvas {
public:
    Canvas(ShaderLibrary& shaders, std::shared_ptr<Texture> black);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Starts drawing into the bound framebuffer of width x height. `bottom_up` is true for a window's
    // back buffer (row 0 at the bottom), false for render targets (row 0 = top of the picture).
    // `forbidden` is the target's own texture, which reads as black if drawn.
    void begin(int width, int height, bool bottom_up, bool has_stencil, const Texture* forbidden = nullptr);
    void end();    // flushes and drops any clip left pushed
    void flush();  // sends the pending batch

    void set_time(double seconds) { _time = seconds; }  // TIME in shaders
    double time() const { return _time; }
    void set_transform(const Transform2D& t) { _transform = t; }
    const Transform2D& transform() const { return _transform; }

    void draw_rect(Rect2 rect, Color color, const Material* material = nullptr);
    void draw_texture_rect(const std::shared_ptr<Texture>& texture, Rect2 rect, FitMode fit = FitMode::STRETCH,
                           Color modulate = COLOR_WHITE, const Material* material = nullptr);
    // Draws the part `uv` (0..1) of the texture into `rect`.
    void draw_texture_region(const std::shared_ptr<Texture>& texture, Rect2 rect, Rect2 uv,
                             Color modulate = COLOR_WHITE, const Material* material = nullptr);
    void draw_line(Vec2 from, Vec2 to, Color color, float width = 1.0f);
    void draw_polyline(std::span<const Vec2> points, Color color, float width = 1.0f, bool closed = false);
    void draw_polygon(std::span<const Vec2> points, Color color);
    void draw_mesh(const Mesh2D& mesh, const std::shared_ptr<Texture>& texture, Color modulate = COLOR_WHITE,
                   const Material* material = nullptr);
    // Text with its first line's top-left at `top_left`; the font's outline (if any) is drawn behind.
    void draw_text(Font& font, Vec2 top_left, std::string_view utf8, Color color);

    // Clips everything drawn until pop_clip() to the outline's inside (even-odd). Ignored, with a warning
    // once, when the target has no stencil. An outline that is an axis-aligned rectangle once transformed
    // (a control's box) clips through the scissor instead, to the same pixels (those whose centres lie
    // inside), without touching the stencil; any other outline is filled into the stencil over its own
    // triangles and cleared again over the same ones on pop, so a clip costs its own area, not the
    // target's.
    void push_clip_polygon(std::span<const Vec2> outline);
    void pop_clip();
    int clip_depth() const { return static_cast<int>(_clip_stack.size()) - _ignored_clips; }

    // Limits drawing until pop_bounds() to at least `rect` (rounded outward to whole pixels): a hint for
    // what is known to lie inside it anyway, such as a clip polygon's bounds, so nothing outside is
    // rasterised. Not a clip: pixels just outside the rectangle may still be drawn. Nests with the clips.
    void push_bounds(Rect2 rect);
    void pop_bounds() { pop_clip(); }

    int draw_calls() const { return _draw_calls; }  // since begin()

    // Runs `draw` without drawing anything and answers how many triangles it would have drawn (clip
    // outlines not counted): whether a drawable shows anything this frame. Outside begin()/end() only.
    int count_drawn(const std::function<void()>& draw);

private:
    struct Vertex {
        float x, y, u, v;
        std::uint8_t rgba[4];
    };
    // A batch not sent yet: its texture, its triangles (in target pixels) and their bounds.
    struct Batch {
        std::shared_ptr<Texture> texture;
        std::vector<Vertex> vertices;
        std::vector<std::uint32_t> indices;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    // Moves the item just emitted (_vertices, _indices) into an open batch of `texture` (invalid or null:
    // the white texture), or, untextured, of any texture that samples white somewhere.
    void commit(const std::shared_ptr<Texture>& texture);
    void commit_untextured();
    void commit_to(const std::shared_ptr<Texture>* texture);
    void send_oldest();
    bool fill_whole_target(Rect2 rect, Color color);
    void add_vertex(Vec2 p, Vec2 uv, const std::uint8_t* rgba);
    void add_quad(Rect2 rect, Rect2 uv, Color color);
    void draw_material_item(const Material& material, Rect2 item, const std::shared_ptr<Texture>& texture,
                            const std::function<void()>& emit);
    void submit(const ShaderProgram& program, const Texture& texture, Vec2 item_size, const Material* material);
    // A pixel rectangle of the picture (row 0 at the top): x0 <= x < x1, y0 <= y < y1.
    struct PixelBox {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    enum class ClipKind { IGNORED, SCISSOR, STENCIL };
    struct ClipEntry {
        ClipKind kind;
        bool had_scissor = false;
        PixelBox scissor_before;
        std::vector<Vertex> fan;  // STENCIL: the outline as filled (transformed), to clear it on pop
    };
    void setup_state();
    void apply_stencil_test();
    void apply_scissor();
    void push_scissor(PixelBox box);
    void stencil_fan(const std::vector<Vertex>& fan, GLuint bit, bool invert);

    ShaderLibrary& _shaders;
    std::shared_ptr<Texture> _black;
    std::shared_ptr<Texture> _white;  // the texture of untextured items
    GlVertexArray _vao;
    GlBuffer _vbo;
    GlBuffer _ibo;
    std::vector<Vertex> _vertices;
    std::vector<std::uint32_t> _indices;
    std::vector<Batch> _open;  // the first _open_count are open, in drawing order; the rest keep their storage
    std::size_t _open_count = 0;

    int _width = 0, _height = 0;
    bool _bottom_up = false;
    bool _has_stencil = false;
    const Texture* _forbidden = nullptr;
    double _time = 0;
    Transform2D _transform;
    int _clip_levels = 0;  // stencil bits in use
    int _ignored_clips = 0;
    std::vector<ClipEntry> _clip_stack;
    bool _scissor_on = false;
    PixelBox _scissor;
    int _draw_calls = 0;
    bool _counting = false;  // count_drawn: triangles counted, nothing sent
    int _counted = 0;
};

}  // namespace vxr
