/*
 * Turns 2D drawing calls into batched GL triangles for one target at a time, between begin() and
 * end(). A draw call records transformed vertices into the shared buffers _vertices and _indices,
 * and commit_to() then moves them into an open batch with a matching texture, or into a new one.
 * Items with a material skip the batches and go straight to submit(), the one place that uploads
 * geometry and draws it. Open batches hold no clip state, so each change of clip flushes them
 * first. Clips live on a stack as scissor boxes or stencil bits, and count_drawn() walks the same
 * paths without touching GL.
 */
#include "platform/gfx/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/gfx/font.h"
#include "platform/gfx/material.h"
#include "platform/gfx/mesh.h"
#include "platform/gfx/shader_library.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

constexpr int MAX_CLIP_DEPTH = 8;  // one stencil bit per level
// Bounds the backward search that commit_to() makes for each item, as well as the geometry held
// back.
constexpr std::size_t MAX_OPEN_BATCHES = 16;  // past this the oldest is sent

// Out-of-range channels are clamped before rounding: 1.2 gives 255, and 0.5 gives 127.5, which
// rounds to 128.
void to_rgba8(Color c, std::uint8_t* out) {
    auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    out[0] = q(c.r);
    out[1] = q(c.g);
    out[2] = q(c.b);
    out[3] = q(c.a);
}

// Twice the signed area of triangle o, a, b: zero when the points lie on a line, and the sign
// gives the winding. For (0,0), (1,0), (0,1) it is +1, which is clockwise on screen with y down.
float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Works for either winding, because only mixed signs mean outside. A point on an edge gives a
// zero, which is neither sign, so it counts as inside.
bool inside_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Ear clipping for a simple polygon; false when no ear is found (a self-crossing outline).
bool ear_clip(std::span<const Vec2> pts, std::vector<std::uint32_t>& tris) {
    // Needs at least three points: the last triangle reads idx[0] to idx[2] unchecked.
    // draw_polygon() returns early for fewer.
    size_t n = pts.size();
    std::vector<std::uint32_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = static_cast<std::uint32_t>(i);
    // Twice the outline's signed area. Only its sign is used: multiplied into cross() below, it
    // makes convex corners positive whichever way the outline runs.
    float area = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = pts[i];
        const Vec2& b = pts[(i + 1) % n];
        area += a.x * b.y - b.x * a.y;
    }
    float sign = area >= 0 ? 1.0f : -1.0f;
    while (idx.size() > 3) {
        bool found = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            std::uint32_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            Vec2 a = pts[ia], b = pts[ib], c = pts[ic];
            if (cross(a, b, c) * sign <= 0) continue;  // reflex or flat
            bool empty = true;
            // Corners are skipped by index, not by position, so another point at the same place as
            // a corner counts as inside and blocks this ear.
            for (std::uint32_t k : idx) {
                if (k == ia || k == ib || k == ic) continue;
                if (inside_triangle(pts[k], a, b, c)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            tris.insert(tris.end(), {ia, ib, ic});
            // Each cut removes one point and the scan starts over, so n points end as n - 2
            // triangles: a quad gives one ear here and the final triangle below.
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
            break;
        }
        // Triangles cut so far stay in tris, so the caller has to discard them before using
        // another method.
        if (!found) return false;
    }
    tris.insert(tris.end(), {idx[0], idx[1], idx[2]});
    return true;
}

// The first pixel whose centre lies at or past `edge` (pixel k's centre is k + 0.5).
int first_centre_at(float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); }

}  // namespace

// COVER keeps dst and narrows the uv window, while the remaining mode keeps the full uv and
// shrinks the rectangle. Empty sizes return dst unchanged, which also keeps the aspect divisions
// below away from zero.
FitResult fit_texture(int tex_w, int tex_h, Rect2 dst, FitMode fit) {
    FitResult r{dst, {0, 0, 1, 1}};
    if (tex_w <= 0 || tex_h <= 0 || dst.w <= 0 || dst.h <= 0 || fit == FitMode::STRETCH) return r;
    float tex_aspect = static_cast<float>(tex_w) / static_cast<float>(tex_h);
    float dst_aspect = dst.w / dst.h;
    if (fit == FitMode::COVER) {
        if (tex_aspect > dst_aspect) {  // wider: crop left and right
            // A 1920x1080 texture in a 100x100 box: 1 / 1.778 = 0.5625 of the width is shown,
            // starting at u = 0.21875.
            float shown = dst_aspect / tex_aspect;
            r.uv = {(1 - shown) / 2, 0, shown, 1};
        } else {
            float shown = tex_aspect / dst_aspect;
            r.uv = {0, (1 - shown) / 2, 1, shown};
        }
    } else {
        if (tex_aspect > dst_aspect) {  // wider: bars above and below
            // The same 1920x1080 texture in a 100x100 box becomes 56.25 high, with a bar of 21.875
            // above and below.
            float h = dst.w / tex_aspect;
            r.rect = {dst.x, dst.y + (dst.h - h) / 2, dst.w, h};
        } else {
            float w = dst.h * tex_aspect;
            r.rect = {dst.x + (dst.w - w) / 2, dst.y, w, dst.h};
        }
    }
    return r;
}

// Needs a current GL context. The vertex array remembers the attribute layout and both buffers, so
// submit() can refill those buffers without describing the vertices again.
Canvas::Canvas(ShaderLibrary& shaders, std::shared_ptr<Texture> black)
    : _shaders(shaders), _black(std::move(black)) {
    _white = Texture::solid(1, 1, 255, 255, 255, 255);
    _vao = gl_gen_vertex_array();
    _vbo = gl_gen_buffer();
    _ibo = gl_gen_buffer();
    glBindVertexArray(_vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, _vbo.get());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo.get());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Normalised, so the shader receives bytes 0 to 255 as 0.0 to 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, rgba)));
    glBindVertexArray(0);
}

Canvas::~Canvas() = default;

void Canvas::begin(int width, int height, bool bottom_up, bool has_stencil, const Texture* forbidden) {
    // At least 1, because submit() divides by both sizes.
    _width = std::max(1, width);
    _height = std::max(1, height);
    _bottom_up = bottom_up;
    _has_stencil = has_stencil;
    // A plain pointer to the texture that must not be sampled while this target is drawn. It is
    // not owned, so it has to stay alive until end() drops it.
    _forbidden = forbidden;
    _clip_levels = 0;
    _ignored_clips = 0;
    _clip_stack.clear();
    _scissor_on = false;
    _draw_calls = 0;
    _vertices.clear();
    _indices.clear();
    // Geometry still open from a target that was not ended is dropped, not drawn. The slots stay
    // in _open so that their vectors keep their capacity.
    for (std::size_t i = 0; i < _open_count; ++i) _open[i].vertices.clear(), _open[i].indices.clear();
    _open_count = 0;
    setup_state();
}

void Canvas::setup_state() {
    glViewport(0, 0, _width, _height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    // Drawing alpha 0.5 over a target alpha of 0.5 leaves 0.5 + 0.5 * (1 - 0.5) = 0.75.
    glEnable(GL_BLEND);
    // Colour blends by alpha; alpha accumulates so transparent targets end up with the coverage.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Canvas::end() {
    // Must come before the clips are reset below, since the open batches were recorded under them.
    flush();
    if (clip_depth() > 0) {
        log_warn_once("gfx.clip.unbalanced", "gfx", "canvas: %d clip(s) left pushed at the end of a target",
                      clip_depth());
    }
    _clip_levels = 0;
    _ignored_clips = 0;
    _clip_stack.clear();
    _scissor_on = false;
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    // The write mask also limits stencil clears. Clipping leaves it at 0 or at a single bit, and a
    // later clear would then miss the other bits.
    glStencilMask(0xFF);
    _forbidden = nullptr;
}

// A missing or invalid texture becomes white here, so callers that want black for it substitute
// that before they commit.
void Canvas::commit(const std::shared_ptr<Texture>& texture) {
    commit_to(texture && texture->valid() ? &texture : &_white);
}

// Passing null rather than _white lets the item join a textured batch that has a white point,
// which saves a draw call for shapes mixed with such textures.
void Canvas::commit_untextured() { commit_to(nullptr); }

// Moves the pending item into the oldest batch it can join without changing what covers what. With
// A on texture 1 and B on texture 2 open, an item C on texture 1 joins A if it lies apart from B.
// If C touches B it must be drawn after B, so it opens a third batch.
void Canvas::commit_to(const std::shared_ptr<Texture>* texture) {
    if (_indices.empty()) {
        _vertices.clear();
        return;
    }
    float x0 = _vertices[0].x, y0 = _vertices[0].y, x1 = x0, y1 = y0;
    for (const Vertex& v : _vertices) {
        x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    }
    bool finite = true;
    for (const Vertex& v : _vertices) finite = finite && std::isfinite(v.x) && std::isfinite(v.y);
    // Comparisons with NaN are false, so such bounds cannot be trusted. Infinite ones stop the
    // search at the newest batch, which keeps the item in its drawing order.
    if (!finite) {  // overlaps everything
        constexpr float inf = std::numeric_limits<float>::infinity();
        x0 = y0 = -inf;
        x1 = y1 = inf;
    }
    // The batch's own white point samples as exactly the white texture does: the same pixels.
    auto takes = [&](const Batch& b) {
        if (texture) return b.texture == *texture;
        return b.texture == _white || (b.texture->has_white_point() && b.texture.get() != _forbidden);
    };
    // Touching bounds count as overlapping: only items apart from everything drawn later move earlier.
    auto overlaps = [&](const Batch& b) { return !(x1 < b.x0 || b.x1 < x0 || y1 < b.y0 || b.y1 < y0); };
    std::size_t at = _open_count;
    for (std::size_t i = _open_count; i-- > 0;) {
        // The test for a match comes before the overlap test, because an item appended to a batch
        // is drawn over that batch's earlier content. The overlap then only stops it from moving
        // further back.
        if (takes(_open[i])) at = i;
        if (overlaps(_open[i])) break;
    }
    if (at == _open_count) {
        // Sending first frees a slot. The pending item survives this, because send_oldest() swaps
        // it aside and back.
        if (_open_count == MAX_OPEN_BATCHES) send_oldest();
        if (_open.size() == _open_count) _open.emplace_back();
        at = _open_count++;
        Batch& b = _open[at];
        b.texture = texture ? *texture : _white;
        b.x0 = x0, b.y0 = y0, b.x1 = x1, b.y1 = y1;
    }
    Batch& b = _open[at];
    if (!texture && b.texture != _white) {
        const Vec2 w = b.texture->white_point();
        // An untextured item has no use for its own uv, so it can be overwritten. The whole item
        // then samples the one white texel.
        for (Vertex& v : _vertices) v.u = w.x, v.v = w.y;
    }
    // Item indices count from the item's first vertex. Appended to a batch that already holds 4
    // vertices, 0, 1, 2 become 4, 5, 6.
    const auto base = static_cast<std::uint32_t>(b.vertices.size());
    b.vertices.insert(b.vertices.end(), _vertices.begin(), _vertices.end());
    for (std::uint32_t i : _indices) b.indices.push_back(base + i);
    b.x0 = std::min(b.x0, x0), b.y0 = std::min(b.y0, y0), b.x1 = std::max(b.x1, x1), b.y1 = std::max(b.y1, y1);
    _vertices.clear();
    _indices.clear();
}

// Draws the front batch through submit(), which reads only _vertices and _indices. The swaps lend
// it the batch's geometry and park any pending item in the batch meanwhile; submit() empties what
// it drew, so the second swap brings the pending item back intact.
void Canvas::send_oldest() {
    if (_open_count == 0) return;
    Batch& b = _open[0];
    std::swap(b.vertices, _vertices);
    std::swap(b.indices, _indices);
    submit(*_shaders.passthrough(), *b.texture, {0, 0}, nullptr);
    std::swap(b.vertices, _vertices);
    std::swap(b.indices, _indices);
    b.vertices.clear();
    b.indices.clear();
    b.texture.reset();
    // Keeps the remaining batches in drawing order and puts the emptied slot just past them, where
    // commit_to() reuses its vectors.
    std::rotate(_open.begin(), _open.begin() + 1, _open.begin() + static_cast<std::ptrdiff_t>(_open_count));
    --_open_count;
}

// The transform is applied when the vertex is recorded, so later changes to _transform leave it
// alone and items under different transforms can share a batch.
void Canvas::add_vertex(Vec2 p, Vec2 uv, const std::uint8_t* rgba) {
    Vec2 q = _transform.apply(p);
    _vertices.push_back({q.x, q.y, uv.x, uv.y, {rgba[0], rgba[1], rgba[2], rgba[3]}});
}

// Appends without committing, so several quads can form one item, as draw_text() does. Starting at
// vertex 4, the indices are 4, 5, 6 and 4, 6, 7.
void Canvas::add_quad(Rect2 r, Rect2 uv, Color color) {
    std::uint8_t c[4];
    to_rgba8(color, c);
    auto base = static_cast<std::uint32_t>(_vertices.size());
    add_vertex({r.x, r.y}, {uv.x, uv.y}, c);
    add_vertex({r.right(), r.y}, {uv.right(), uv.y}, c);
    add_vertex({r.right(), r.bottom()}, {uv.right(), uv.bottom()}, c);
    add_vertex({r.x, r.bottom()}, {uv.x, uv.bottom()}, c);
    _indices.insert(_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Runs the callback as a dry run and returns the number of triangles it would have drawn. A nested
// call or an empty callback gives 0. The clip state is set aside first and put back after, even if
// the callback leaves clips pushed.
int Canvas::count_drawn(const std::function<void()>& draw) {
    if (_counting || !draw) return 0;
    _counting = true;
    _counted = 0;
    const bool stencil = _has_stencil, scissor_on = _scissor_on;
    const int levels = _clip_levels, ignored = _ignored_clips;
    const PixelBox scissor = _scissor;
    std::vector<ClipEntry> stack = std::move(_clip_stack);
    _clip_stack.clear();
    _has_stencil = true;  // clips are walked, not drawn
    _clip_levels = _ignored_clips = 0;
    _vertices.clear();
    _indices.clear();
    draw();
    // Must run while _counting is still set, since batched triangles are only counted when they
    // reach submit().
    flush();
    _clip_levels = levels;
    _ignored_clips = ignored;
    _clip_stack = std::move(stack);
    _scissor_on = scissor_on;
    _scissor = scissor;
    _has_stencil = stencil;
    _counting = false;
    return _counted;
}

// Draws the contents of _vertices and _indices and leaves both empty, so a caller has to fill them
// again for each draw.
void Canvas::submit(const ShaderProgram& program, const Texture& texture, Vec2 item_size, const Material* material) {
    if (_indices.empty()) return;
    if (_counting) {
        // Triangles are counted, not draw calls: a quad's 6 indices add 2.
        _counted += static_cast<int>(_indices.size() / 3);
        _vertices.clear();
        _indices.clear();
        return;
    }
    const Texture* tex = &texture;
    // By GL name: a texture standing in for another (texture.h) may be the target's own picture.
    if (_forbidden && (tex == _forbidden || tex->gl_handle() == _forbidden->own_gl_handle())) {
        log_warn_once("gfx.feedback", "gfx", "a target drew its own texture; black used instead");
        // Sampling a texture while rendering into it is undefined in GL.
        tex = _black.get();
    }
    glUseProgram(program.gl_handle());
    // The uniform holds a scale and an offset per axis: x from 0 to _width lands on -1 to 1.
    // Picture row 0 lands on +1 in a bottom-up target and on -1 otherwise, so the sign of sy and
    // the last offset must change together.
    float sy = _bottom_up ? -2.0f / _height : 2.0f / _height;
    glUniform4f(program.loc_view, 2.0f / _width, sy, -1.0f, _bottom_up ? 1.0f : -1.0f);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex->gl_handle());
    // A negative location means that the program has no such uniform.
    if (program.loc_texture >= 0) glUniform1i(program.loc_texture, 0);
    if (program.loc_texture_pixel_size >= 0)
        glUniform2f(program.loc_texture_pixel_size, 1.0f / std::max(1, tex->width()),
                    1.0f / std::max(1, tex->height()));
    if (program.loc_item_size >= 0) glUniform2f(program.loc_item_size, item_size.x, item_size.y);
    if (program.loc_time >= 0) glUniform1f(program.loc_time, static_cast<float>(_time));
    if (material) material->apply(*_black, 1, _forbidden);

    glBindVertexArray(_vao.get());
    glBindBuffer(GL_ARRAY_BUFFER, _vbo.get());
    // New storage for each draw lets the driver keep the old data for draws still in flight
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vertices.size() * sizeof(Vertex)), _vertices.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo.get());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * sizeof(std::uint32_t)),
                 _indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    ++_draw_calls;
    _vertices.clear();
    _indices.clear();
}

// Oldest first, so the drawing order holds. Call it before any change to clip state or any direct
// GL drawing, because batches do not record the state they were made under.
void Canvas::flush() {
    while (_open_count > 0) send_oldest();
}

// Draws at once and alone, because the material's uniforms and the item size belong to this one
// item. The flush keeps earlier items beneath it, and emit() then fills the empty pending buffers.
// A material without a shader uses the passthrough program.
void Canvas::draw_material_item(const Material& material, Rect2 item, const std::shared_ptr<Texture>& texture,
                                const std::function<void()>& emit) {
    flush();
    const std::shared_ptr<Texture>& t = texture && texture->valid() ? texture : _white;
    emit();
    const ShaderProgram& program = material.shader() ? *material.shader() : *_shaders.passthrough();
    submit(program, *t, {item.w, item.h}, &material);
}

void Canvas::draw_rect(Rect2 rect, Color color, const Material* material) {
    if (material) {
        draw_material_item(*material, rect, nullptr, [&] { add_quad(rect, {0, 0, 1, 1}, color); });
        return;
    }
    // Tried before any vertex is recorded, so a successful clear leaves nothing pending.
    if (fill_whole_target(rect, color)) return;
    add_quad(rect, {0, 0, 1, 1}, color);
    commit_untextured();
}

bool Canvas::fill_whole_target(Rect2 rect, Color color) {
    // An opaque rectangle over every pixel of the target, with no clip polygon to obey, leaves exactly
    // what a clear to its colour leaves (alpha too: opaque over anything is opaque), and a clear of the
    // whole target costs the GPU far less than shading every pixel.
    if (_counting || _clip_levels > 0 || _transform.b != 0 || _transform.c != 0) return false;
    // Tested after rounding to bytes, so an alpha such as 0.999 (254.7, rounded to 255) still
    // counts as opaque.
    std::uint8_t c[4];
    to_rgba8(color, c);
    if (c[3] != 255) return false;
    // With no rotation or skew, two opposite corners give the whole rectangle. A negative scale
    // can swap them, hence the min and max below.
    const Vec2 p = _transform.apply({rect.x, rect.y}), q = _transform.apply({rect.right(), rect.bottom()});
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    const float x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x), y0 = std::min(p.y, q.y), y1 = std::max(p.y, q.y);
    // Coverage goes by pixel centres. For a width of 100, a left edge at 0.5 still covers pixel 0
    // but 0.6 does not, and a right edge at 99.6 covers pixel 99 but 99.5 does not. The limits
    // pull edges far outside the target back to just past it before the conversion to int.
    if (!(first_centre_at(std::max(x0, -1.0f)) <= 0 && first_centre_at(std::min(x1, _width + 1.0f)) >= _width &&
          first_centre_at(std::max(y0, -1.0f)) <= 0 && first_centre_at(std::min(y1, _height + 1.0f)) >= _height))
        return false;
    // A clear obeys the scissor, so only a box spanning the target lets it reach every pixel.
    if (_scissor_on && (_scissor.x0 > 0 || _scissor.y0 > 0 || _scissor.x1 < _width || _scissor.y1 < _height))
        return false;
    // Earlier batches must reach the target before the clear, or they would later be drawn on top
    // of it.
    flush();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

void Canvas::draw_texture_rect(const std::shared_ptr<Texture>& texture, Rect2 rect, FitMode fit, Color modulate,
                               const Material* material) {
    int w = texture ? texture->width() : 0, h = texture ? texture->height() : 0;
    // Without a texture the size is 0 x 0, so the fit leaves rect as it is and the whole of it is
    // drawn black.
    FitResult f = fit_texture(w, h, rect, fit);
    draw_texture_region(texture, f.rect, f.uv, modulate, material);
}

void Canvas::draw_texture_region(const std::shared_ptr<Texture>& texture, Rect2 rect, Rect2 uv, Color modulate,
                                 const Material* material) {
    // A texture not yet drawn (a target before its first frame) shows as black, not as white.
    const std::shared_ptr<Texture>& t = texture && texture->valid() ? texture : _black;
    if (material) {
        draw_material_item(*material, rect, t, [&] { add_quad(rect, uv, modulate); });
        return;
    }
    add_quad(rect, uv, modulate);
    commit(t);
}

void Canvas::draw_line(Vec2 from, Vec2 to, Color color, float width) {
    Vec2 d = to - from;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    if (len <= 0 || width <= 0) return;
    // Half the width at a right angle to the line. From (0,0) to (10,0) with width 4, n is (0,2)
    // and the quad spans y from -2 to 2.
    Vec2 n{-d.y / len * width * 0.5f, d.x / len * width * 0.5f};
    std::uint8_t c[4];
    to_rgba8(color, c);
    auto base = static_cast<std::uint32_t>(_vertices.size());
    add_vertex(from + n, {0, 0}, c);
    add_vertex(to + n, {1, 0}, c);
    add_vertex(to - n, {1, 1}, c);
    add_vertex(from - n, {0, 1}, c);
    _indices.insert(_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    commit_untextured();
}

void Canvas::draw_polyline(std::span<const Vec2> points, Color color, float width, bool closed) {
    size_t n = points.size();
    if (n < 2) return;
    // Four points give 3 segments when open and 4 when closed, the last running from point 3 back
    // to point 0 through the modulo.
    size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
        Vec2 a = points[i], b = points[(i + 1) % n];
        Vec2 d = b - a;
        float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Repeated points have no direction, and dividing by len below would fail.
        if (len <= 0) continue;
        // Segments reach half a width past each joint, so corners have no notch.
        Vec2 ext = d * (width * 0.5f / len);
        // The two free ends of an open line stop exactly at their points; only joints are
        // extended.
        bool open_start = !closed && i == 0, open_end = !closed && i + 1 == segments;
        draw_line(open_start ? a : a - ext, open_end ? b : b + ext, color, width);
    }
}

void Canvas::draw_polygon(std::span<const Vec2> points, Color color) {
    if (points.size() < 3) return;
    std::vector<std::uint32_t> tris;
    if (!ear_clip(points, tris)) {
        tris.clear();
        // Discards the partial result and fans out from the first point: five points give 0,1,2,
        // then 0,2,3, then 0,3,4. This matches the outline only when it can be seen whole from
        // that point.
        for (std::uint32_t i = 1; i + 1 < points.size(); ++i) tris.insert(tris.end(), {0, i, i + 1});
    }
    std::uint8_t c[4];
    to_rgba8(color, c);
    auto base = static_cast<std::uint32_t>(_vertices.size());
    for (const Vec2& p : points) add_vertex(p, {0, 0}, c);
    for (std::uint32_t i : tris) _indices.push_back(base + i);
    commit_untextured();
}

void Canvas::draw_mesh(const Mesh2D& mesh, const std::shared_ptr<Texture>& texture, Color modulate,
                       const Material* material) {
    if (mesh.vertices().empty() || !mesh.valid()) {
        if (!mesh.vertices().empty()) log_warn_once("gfx.mesh.invalid", "gfx", "mesh with bad indices not drawn");
        return;
    }
    auto emit = [&] {
        std::uint8_t c[4];
        to_rgba8(modulate, c);
        auto base = static_cast<std::uint32_t>(_vertices.size());
        for (const MeshVertex& v : mesh.vertices()) add_vertex(v.position, v.uv, c);
        for (std::uint16_t i : mesh.indices()) _indices.push_back(base + i);
    };
    const std::shared_ptr<Texture>& t = texture && texture->valid() ? texture : _black;
    if (material) {
        // The bounds are taken before the transform, so the item size given to the material is in
        // the mesh's own units.
        Vec2 lo = mesh.vertices()[0].position, hi = lo;
        for (const MeshVertex& v : mesh.vertices()) {
            lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
            hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
        }
        draw_material_item(*material, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, t, emit);
        return;
    }
    emit();
    commit(t);
}

void Canvas::draw_text(Font& font, Vec2 top_left, std::string_view utf8, Color color) {
    std::vector<GlyphQuad> quads;
    // Each run of glyphs on one page is one item.
    auto emit = [&](Color c) {
        for (std::size_t i = 0; i < quads.size(); ++i) {
            add_quad(quads[i].rect, quads[i].uv, c);
            // The end test comes first, so quads[i + 1] is not read past the last glyph. Pages P,
            // P, Q make two items.
            if (i + 1 == quads.size() || quads[i + 1].page != quads[i].page) commit(quads[i].page);
        }
    };
    // The outline is committed before the fill so that it lies beneath, and it takes its alpha
    // from the text colour so that both fade together.
    if (font.outline_size() > 0) {
        font.layout(utf8, top_left, true, _transform, quads);
        emit(font.outline_color().with_alpha(color.a));
        quads.clear();
    }
    font.layout(utf8, top_left, false, _transform, quads);
    emit(color);
}

void Canvas::apply_stencil_test() {
    if (_counting) return;
    if (_clip_levels == 0) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    // With 3 levels this is 7: a pixel passes only if its three low bits are set, that is, if it
    // lies inside all three polygons. The write mask of 0 keeps ordinary drawing from changing
    // those bits.
    GLuint all = (1u << _clip_levels) - 1u;
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(all), all);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Used twice for each stencil clip: with invert to set its bit on push, and without to zero the
// same bit on pop. Inverting relies on the bit being 0 beforehand.
void Canvas::stencil_fan(const std::vector<Vertex>& fan, GLuint bit, bool invert) {
    // A fan from the first point flips a pixel's bit once per triangle covering it: odd = inside.
    if (fan.size() < 3) return;
    auto base = static_cast<std::uint32_t>(_vertices.size());
    _vertices.insert(_vertices.end(), fan.begin(), fan.end());
    for (std::uint32_t i = 1; i + 1 < fan.size(); ++i) _indices.insert(_indices.end(), {base, base + i, base + i + 1});
    if (_counting) {  // an outline is no picture
        _vertices.resize(base);
        _indices.clear();
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilMask(bit);
    // Passes regardless of outer levels, which keep their own bits; apply_stencil_test() combines
    // them later. Callers must run it afterwards to restore the test and the write mask.
    glStencilFunc(GL_ALWAYS, 0, 0xFF);
    GLenum op = invert ? GL_INVERT : GL_ZERO;
    glStencilOp(op, op, op);
    submit(*_shaders.passthrough(), *_white, {0, 0}, nullptr);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void Canvas::apply_scissor() {
    if (_counting) return;
    if (!_scissor_on) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const PixelBox& b = _scissor;
    // In a bottom-up target 100 high, rows 10 to 30 give a GL y of 100 - 30 = 70 and a height of
    // 20.
    const int w = std::max(0, b.x1 - b.x0), h = std::max(0, b.y1 - b.y0);
    // Render targets keep picture row 0 as GL row 0; the window's back buffer is bottom-up.
    const int gl_y = _bottom_up ? _height - b.y1 : b.y0;
    glEnable(GL_SCISSOR_TEST);
    glScissor(b.x0, gl_y, w, h);
}

// Both callers flush first. The entry keeps the previous box and whether there was one, so a pop
// restores it without working out the intersection again.
void Canvas::push_scissor(PixelBox box) {
    ClipEntry e{ClipKind::SCISSOR, _scissor_on, _scissor, {}};
    box.x0 = std::clamp(box.x0, 0, _width);
    box.x1 = std::clamp(box.x1, box.x0, _width);
    box.y0 = std::clamp(box.y0, 0, _height);
    box.y1 = std::clamp(box.y1, box.y0, _height);
    if (_scissor_on) {  // nested: the intersection
        box.x0 = std::max(box.x0, _scissor.x0);
        box.y0 = std::max(box.y0, _scissor.y0);
        // Boxes that do not meet become empty, not negative: x 60 to 80 within 0 to 50 gives x0 =
        // 60 and x1 = max(60, 50) = 60.
        box.x1 = std::max(box.x0, std::min(box.x1, _scissor.x1));
        box.y1 = std::max(box.y0, std::min(box.y1, _scissor.y1));
    }
    _clip_stack.push_back(std::move(e));
    _scissor_on = true;
    _scissor = box;
    apply_scissor();
}

void Canvas::push_clip_polygon(std::span<const Vec2> outline) {
    flush();
    if (!_has_stencil || clip_depth() >= MAX_CLIP_DEPTH || outline.size() < 3) {
        if (!_has_stencil)
            log_warn_once("gfx.clip.nostencil", "gfx", "clip polygon in a target without clipping enabled; ignored");
        else if (clip_depth() >= MAX_CLIP_DEPTH)
            log_warn_once("gfx.clip.deep", "gfx", "clip polygons nested past %d levels; ignored", MAX_CLIP_DEPTH);
        // An ignored clip still takes a stack entry, so the caller's matching pop does not remove
        // an outer clip.
        _clip_stack.push_back({ClipKind::IGNORED, false, {}, {}});
        ++_ignored_clips;
        return;
    }
    // An axis-aligned rectangle: the scissor takes exactly the pixels whose centres it holds.
    if (outline.size() == 4) {
        Vec2 q[4];
        for (int k = 0; k < 4; ++k) q[k] = _transform.apply(outline[static_cast<size_t>(k)]);
        // Corners may start along a horizontal edge (a = 0) or a vertical one (a = 1). Equality is
        // exact, so a slightly rotated rectangle goes to the stencil instead.
        auto rect_from = [&](int a) {  // edges a->a+1 horizontal, a+1->a+2 vertical, and so on
            for (int k = 0; k < 4; ++k) {
                const Vec2 p = q[k], n = q[(k + 1) % 4];
                const bool horizontal = (k + a) % 2 == 0;
                if (horizontal ? p.y != n.y : p.x != n.x) return false;
            }
            return true;
        };
        if (rect_from(0) || rect_from(1)) {
            float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
            for (const Vec2& p : q) {
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
            if (std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) {
                // Limited before the conversion to int, which is undefined for values out of
                // range.
                auto edge = [](float v) { return static_cast<float>(std::clamp(v, -1e6f, 1e6f)); };
                // The far edges are exclusive: x from 10.2 to 20.6 gives 10 and 21, so pixels 10
                // to 20 are kept.
                push_scissor({first_centre_at(edge(x0)), first_centre_at(edge(y0)), first_centre_at(edge(x1)),
                              first_centre_at(edge(y1))});
                return;
            }
        }
    }
    // The bit follows from the number of stencil levels already active: none gives 1, two give 4.
    // Scissor clips use no bit.
    GLuint bit = 1u << _clip_levels;
    ClipEntry e{ClipKind::STENCIL, false, {}, {}};
    e.fan.reserve(outline.size());
    for (const Vec2& p : outline) {
        // Stored after the transform, because the pop has to redraw the very same triangles.
        Vec2 t = _transform.apply(p);
        e.fan.push_back({t.x, t.y, 0, 0, {255, 255, 255, 255}});
    }
    stencil_fan(e.fan, bit, true);
    _clip_stack.push_back(std::move(e));
    ++_clip_levels;
    // Must follow the fan, which leaves the test passing everywhere and the level's bit writable.
    apply_stencil_test();
}

// Clips to the upright box around the transformed rectangle, so under rotation it is looser than
// the rectangle itself. Non-finite corners, or a counting run, push an ignored entry instead.
void Canvas::push_bounds(Rect2 rect) {
    flush();
    Vec2 q[4] = {_transform.apply({rect.x, rect.y}), _transform.apply({rect.right(), rect.y}),
                 _transform.apply({rect.right(), rect.bottom()}), _transform.apply({rect.x, rect.bottom()})};
    float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (const Vec2& p : q) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)) || _counting) {
        _clip_stack.push_back({ClipKind::IGNORED, false, {}, {}});
        ++_ignored_clips;
        return;
    }
    // Rounds outwards and adds one pixel of slack per side: 10.2 to 20.6 becomes 9 to 22.
    auto lo = [](float v) { return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f))) - 1; };
    auto hi = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e6f, 1e6f))) + 1; };
    push_scissor({lo(x0), lo(y0), hi(x1), hi(y1)});
}

void Canvas::pop_clip() {
    // Items still batched were drawn under the clip about to be removed.
    flush();
    if (_clip_stack.empty()) {
        log_warn_once("gfx.clip.pop", "gfx", "pop_clip without a pushed clip");
        return;
    }
    ClipEntry e = std::move(_clip_stack.back());
    _clip_stack.pop_back();
    switch (e.kind) {
        case ClipKind::IGNORED: --_ignored_clips; return;
        case ClipKind::SCISSOR:
            _scissor_on = e.had_scissor;
            _scissor = e.scissor_before;
            apply_scissor();
            return;
        case ClipKind::STENCIL:
            // Decremented first, so the shift below yields the bit that the push used. Clips come
            // off in reverse order, so the scissor is again the one in force at the push and the
            // fan reaches the same pixels.
            --_clip_levels;
            // Clears this level's bit over the triangles that set it, whatever the transform is now.
            stencil_fan(e.fan, 1u << _clip_levels, false);
            apply_stencil_test();
            return;
    }
}

}  // namespace vxr
