/*
 * Shrinks a picture source to panel size in two chained GPU draws and reads back the small result.
 * Setting the input orders the source's own target ahead of stage one, whose draw obtains a
 * texture, directly or by upload, and places it by the fit; stage two averages that down. Stage
 * one also records whether it had a picture, and the read-back relies on that record to tell a
 * real picture from a bare black clear.
 */
#include "net/ddp/ddp_gpu_scaler.h"

#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/material.h"
#include "platform/gfx/read_back.h"
#include "platform/gfx/render_target.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

namespace {

// UV sits at the centre of a 4 x 4 block of the 4x larger texture; one texel either way lands exactly
// between four texel centres, where linear filtering averages them equally.
constexpr const char* BOX4_SHADER = R"(
void main() {
    vec2 d = TEXTURE_PIXEL_SIZE;
    vec4 sum = texture(TEXTURE, UV + vec2(-d.x, -d.y)) + texture(TEXTURE, UV + vec2(d.x, -d.y))
             + texture(TEXTURE, UV + vec2(-d.x, d.y)) + texture(TEXTURE, UV + vec2(d.x, d.y));
    COLOR = sum * 0.25 * MODULATE;
}
)";

// SQUASH leaves the switch for the final return, so a value outside the enum stretches too.
// Without a default label, the compiler can warn when a new mode is not handled.
FitMode canvas_fit(DdpFitMode fit) {
    switch (fit) {
        case DdpFitMode::CROP: return FitMode::COVER;
        case DdpFitMode::LETTERBOX: return FitMode::CONTAIN;
        case DdpFitMode::SQUASH: break;
    }
    return FitMode::STRETCH;
}

std::optional<Image> texture_picture(const Texture* texture) {
    // Not drawn yet: no picture, silently, since the output skips such a frame.
    if (!texture || !texture->valid()) return std::nullopt;
    if (texture->format() != TextureFormat::RGBA8) {
        log_warn_once("ddp_source_format", "GpuDdpScaler", "a picture source that is not RGBA8 cannot be read back");
        return std::nullopt;
    }
    Image im = read_back(*texture);
    // A failed read becomes nullopt, so callers of this helper have a single "no picture" case to
    // test.
    if (im.empty()) return std::nullopt;
    return im;
}

}  // namespace

int TargetDdpSource::width() const { return _target ? _target->width() : 0; }
int TargetDdpSource::height() const { return _target ? _target->height() : 0; }

std::optional<Image> TargetDdpSource::read_back() {
    // The shared pointer from texture() lives until the whole expression ends, so the raw pointer
    // stays good during the call.
    return _target ? texture_picture(_target->texture().get()) : std::nullopt;
}

std::shared_ptr<Texture> TargetDdpSource::texture() const {
    return _target ? _target->texture() : nullptr;
}

std::optional<Image> TextureDdpSource::read_back() { return texture_picture(_texture.get()); }

GpuDdpScaler::GpuDdpScaler(GfxDevice& gfx)
    : _gfx(gfx),
      _upload(std::make_shared<Texture>()),
      _intermediate(std::make_unique<RenderTarget>(gfx.graph(), "ddp_intermediate", INTERMEDIATE_SIDE,
                                                   INTERMEDIATE_SIDE)),
      _panel(std::make_unique<RenderTarget>(gfx.graph(), "ddp_panel", PANEL_SIDE, PANEL_SIDE)) {
    // Without the shader _box stays null and stage two draws with no material. One linear tap per
    // pixel then averages just the middle 2 x 2 texels of each 4 x 4 block.
    if (auto program = gfx.shaders().build("ddp_box4", BOX4_SHADER)) _box = std::make_shared<Material>(program);
    else log_line("GpuDdpScaler", "4 x 4 average shader unavailable, the panel stage samples plainly");
    for (RenderTarget* t : {_intermediate.get(), _panel.get()}) {
        t->set_update_mode(UpdateMode::DISABLED);
        t->set_clear_color(COLOR_BLACK);  // the letterbox bars
        t->set_filter(TextureFilter::LINEAR);
    }
    _intermediate->set_draw([this] { _draw_intermediate(); });
    _panel->set_draw([this] { _draw_panel(); });
    // This link stays for the scaler's life; set_input() edits only stage one's dependencies.
    _panel->add_dependency(_intermediate.get());
}

GpuDdpScaler::~GpuDdpScaler() = default;

// A null source is allowed and leaves stage one with no producer. The old dependencies are removed
// while looping over a copy, because each removal changes the list itself.
void GpuDdpScaler::set_input(DdpPictureSource* source) {
    if (source != _source) _had_picture = false;  // the last drawn picture was another source's
    _source = source;
    // Only the current source's target may order stage one; a freed producer has already left the list.
    for (RenderTarget* old : std::vector<RenderTarget*>(_intermediate->dependencies()))
        _intermediate->remove_dependency(old);
    if (RenderTarget* producer = source ? source->producer() : nullptr) {
        // A stage feeding itself would make a cycle in the render graph. The source is dropped
        // instead, so stage one draws black and read_back() returns nothing.
        if (producer == _intermediate.get() || producer == _panel.get()) {
            log_line("GpuDdpScaler", "a downscale stage cannot be its own source");
            _source = nullptr;
        } else {
            _intermediate->add_dependency(producer);
        }
    }
}

// Both stages switch together. Switching off leaves the last drawn panel and _had_picture alone,
// so read_back() can still return that picture.
void GpuDdpScaler::set_updating(bool on) {
    _updating = on;
    UpdateMode mode = on ? UpdateMode::ALWAYS : UpdateMode::DISABLED;
    _intermediate->set_update_mode(mode);
    _panel->set_update_mode(mode);
}

std::shared_ptr<Texture> GpuDdpScaler::_source_texture() {
    if (!_source) return nullptr;
    // A source that has a texture which is not valid yet counts as having no picture; it does not
    // fall through to the CPU read-back.
    if (std::shared_ptr<Texture> t = _source->texture()) return t->valid() ? t : nullptr;
    std::optional<Image> im = _source->read_back();
    if (!im || im->empty()) return nullptr;
    // The upload texture is rewritten in place while size and format match. A change, say from 64
    // x 64 to 128 x 64, allocates it anew, as does the first picture.
    bool ok = _upload->valid() && _upload->width() == im->width && _upload->height() == im->height &&
                      _upload->format() == TextureFormat::RGBA8
                  ? _upload->update(0, 0, im->width, im->height, im->rgba.data())
                  : _upload->allocate(im->width, im->height, TextureFormat::RGBA8, im->rgba.data());
    return ok ? _upload : nullptr;
}

void GpuDdpScaler::_draw_intermediate() {
    std::shared_ptr<Texture> tex = _source_texture();
    // Recorded before the early return, so a source that loses its picture also makes read_back()
    // empty instead of leaving the flag from an earlier draw.
    _had_picture = static_cast<bool>(tex);
    if (!tex) return;  // the black clear stands
    // The fit follows the picture's own size; the texture's is the fallback for a source that gives none.
    int w = _source->width() > 0 ? _source->width() : tex->width();
    int h = _source->height() > 0 ? _source->height() : tex->height();
    Rect2 square{0, 0, static_cast<float>(INTERMEDIATE_SIDE), static_cast<float>(INTERMEDIATE_SIDE)};
    // A 1920 x 1080 picture with LETTERBOX lands as 256 x 144 with 56 px of black above and below;
    // with CROP its middle 1080 columns fill the square.
    FitResult placed = fit_texture(w, h, square, canvas_fit(_fit));
    _gfx.canvas().draw_texture_region(tex, placed.rect, placed.uv);
}

void GpuDdpScaler::_draw_panel() {
    Rect2 all{0, 0, static_cast<float>(PANEL_SIDE), static_cast<float>(PANEL_SIDE)};
    // Panel pixel 0 has its centre at 0.5/64 = 2/256, the edge between texels 1 and 2 of stage
    // one. The shader's taps at 1/256 and 3/256 blend texels 0 with 1 and 2 with 3, so all four
    // count equally along each axis.
    _gfx.canvas().draw_texture_rect(_intermediate->texture(), all, FitMode::STRETCH, COLOR_WHITE, _box.get());
}

std::optional<Image> GpuDdpScaler::read_back() {
    // The flag is needed because stage two also draws when stage one was only cleared: the panel
    // texture would be valid, but black.
    if (!_source || !_had_picture) return std::nullopt;
    return texture_picture(_panel->texture().get());
}

}  // namespace vxr
