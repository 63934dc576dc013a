/*
 * Gives each graph target a framebuffer and draws into it, or into the window. bind() keeps the GL
 * objects in the target's backend data and touches attachments only when size, texture name or
 * clipping changed; on success it leaves the framebuffer bound. render_target() builds on it:
 * clear, run the draw between the canvas's begin and end, then return to framebuffer 0.
 */
#include "platform/gfx/render_graph_gl.h"

#include "platform/gfx/gl.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

struct GlTargetData final : RenderTarget::BackendData {
    GlFramebuffer fbo;
    GlRenderbuffer depth_stencil;
    int width = 0, height = 0;
    GLuint texture = 0;  // the attached texture name, to notice a re-allocation
    bool has_depth_stencil = false;
    bool complete = false;
    int refused_w = 0, refused_h = 0;  // a size the texture refused; not retried (nor logged) until it changes
};

}  // namespace

bool GlRenderBackend::bind(RenderTarget& target) {
    auto& slot = target.backend_data();
    if (!slot) slot = std::make_unique<GlTargetData>();
    // The cast is unchecked, so a filled slot must hold a GlTargetData.
    auto* data = static_cast<GlTargetData*>(slot.get());
    Texture& tex = *target.texture();
    // The stored size starts at 0x0 and a target is at least 1x1, so the first bind always
    // allocates.
    bool resized = data->width != target.width() || data->height != target.height() || !tex.own_valid();
    if (resized) {
        if (data->refused_w == target.width() && data->refused_h == target.height()) return false;
        if (!tex.allocate(target.width(), target.height(), TextureFormat::RGBA8)) {
            data->refused_w = target.width();
            data->refused_h = target.height();
            return false;
        }
        data->refused_w = data->refused_h = 0;
        // The size is stored only after allocation succeeds, so a refused size still differs from
        // it on the next bind.
        data->width = target.width();
        data->height = target.height();
    }
    if (!data->fbo) data->fbo = gl_gen_framebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, data->fbo.get());
    // A resize reattaches even if the texture name is unchanged, because the depth-stencil storage
    // must follow: GL draws only where all attachments overlap.
    bool reattach = resized || data->texture != tex.own_gl_handle() || data->has_depth_stencil != target.clip_enabled();
    if (reattach) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex.own_gl_handle(), 0);
        data->texture = tex.own_gl_handle();
        if (target.clip_enabled()) {
            if (!data->depth_stencil) data->depth_stencil = gl_gen_renderbuffer();
            glBindRenderbuffer(GL_RENDERBUFFER, data->depth_stencil.get());
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, data->width, data->height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      data->depth_stencil.get());
        } else {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            // Turning clipping off gives the memory back: 4 bytes a pixel, about 8 MB at
            // 1920x1080.
            data->depth_stencil.reset();
        }
        data->has_depth_stencil = target.clip_enabled();
        // The result is cached, so an incomplete framebuffer fails every bind but is checked and
        // logged again only after a reattach.
        data->complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!data->complete) log_line("gfx", "render target %s: framebuffer incomplete", target.name().c_str());
    }
    if (!data->complete) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return false;
    }
    return true;
}

bool GlRenderBackend::render_target(RenderTarget& target) {
    if (!bind(target)) return false;
    Color c = target.effective_clear_color();
    // glClear obeys the scissor box and the colour and stencil write masks, so state left by
    // earlier drawing could keep parts of the old picture.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(c.r, c.g, c.b, c.a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | (target.clip_enabled() ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
    _canvas.begin(target.width(), target.height(), false, target.clip_enabled(), target.texture().get());
    // Without a draw the target is just cleared, and the true result still lets the graph count it
    // as drawn.
    if (target.draw_fn()) target.draw_fn()();
    _canvas.end();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void GlRenderBackend::render_screen(const std::function<void()>& draw) {
    // The size is 0x0 until set_screen_size() is called. Returning here skips even the clear, but
    // the graph still runs its present call and counts the frame.
    if (_screen_w <= 0 || _screen_h <= 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(_screen_clear.r, _screen_clear.g, _screen_clear.b, _screen_clear.a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    _canvas.begin(_screen_w, _screen_h, true, true, nullptr);
    if (draw) draw();
    _canvas.end();
}

}  // namespace vxr
