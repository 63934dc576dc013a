#include "engine/mask_overlay.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>

#include "core/config_file.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image_codec.h"
#include "platform/gfx/material.h"
#include "platform/gfx/shader_library.h"
#include "platform/gfx/texture.h"
#include "platform/os/log.h"

namespace vxr {

MaskOverlay::MaskOverlay(ShaderLibrary& shaders, Timers& timers, std::string regions_cfg_path)
    : _timers(timers), _cfg_path(std::move(regions_cfg_path)), _material(shaders.make_material("raster_mask")) {
    _push_params();
}

MaskOverlay::~MaskOverlay() { flush_pending_save(); }

void MaskOverlay::_push_params() {
    _material->set_uniform("invert", _invert);
    _material->set_uniform("opacity", _opacity);
    _material->set_uniform("fit_mode", _fit_mode);
}

bool MaskOverlay::set_mask(const std::string& path) {
    if (path.empty()) return false;
    Image picture = load_image_file(path);  // logs its own reason
    if (picture.empty()) return false;
    auto texture = std::make_shared<Texture>();
    // Larger than the GPU takes: halved until it fits, so a huge photo still masks.
    if (!texture->upload_image(picture, /*mipmaps=*/true)) {
        log_line("mask", "cannot make a texture of %s", path.c_str());
        return false;
    }
    _texture = std::move(texture);
    _material->set_uniform("mask_tex", _texture);
    _mask_path = path;
    _visible = true;
    _push_params();
    return true;
}

void MaskOverlay::clear_mask() {
    _mask_path.clear();
    _visible = false;
}

void MaskOverlay::set_invert(bool on) {
    _invert = on;
    _push_params();
}

void MaskOverlay::set_opacity(float v) {
    _opacity = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : _opacity;
    _push_params();
}

void MaskOverlay::set_fit(int mode) {
    _fit_mode = std::clamp(mode, 0, static_cast<int>(FIT_NAMES.size()) - 1);
    _push_params();
}

int MaskOverlay::cycle_fit() {
    set_fit((_fit_mode + 1) % static_cast<int>(FIT_NAMES.size()));
    return _fit_mode;
}

bool MaskOverlay::save() {
    SectionedConfigFile cfg;
    ConfigLoadResult r = cfg.load(_cfg_path);
    if (r.status == ConfigLoadStatus::MALFORMED || r.status == ConfigLoadStatus::UNREADABLE) {
        // Starting afresh would drop every drawn region in it; the file stays for a person to mend.
        log_line("mask", "%s does not load (%s); mask settings not saved", _cfg_path.c_str(), r.reason.c_str());
        return false;
    }
    cfg.set(SECTION, "path", _mask_path);
    cfg.set(SECTION, "invert", _invert);
    cfg.set(SECTION, "opacity", static_cast<double>(_opacity));
    cfg.set(SECTION, "fit", _fit_mode);
    return cfg.save(_cfg_path);
}

void MaskOverlay::save_debounced() {
    if (_save_pending) return;
    _save_pending = true;
    _save_timer = _timers.after(
        SAVE_DELAY_SEC,
        [this] {
            _save_pending = false;
            _save_timer = 0;
            save();
        },
        _alive.token());
}

void MaskOverlay::flush_pending_save() {
    if (!_save_pending) return;
    _timers.cancel(_save_timer);
    _save_timer = 0;
    _save_pending = false;
    save();
}

void MaskOverlay::load_saved() {
    SectionedConfigFile cfg;
    if (!cfg.load(_cfg_path).ok()) return;
    _invert = cfg.get_bool(SECTION, "invert", false);
    // As stored (the shader clamps), but a value that is not a finite float reads as a missing one: NaN
    // would pass every clamp and reach the shader, and the next save would write it back.
    const double opacity = cfg.get_real(SECTION, "opacity", 1.0);
    _opacity = std::fabs(opacity) <= FLT_MAX ? static_cast<float>(opacity) : 1.0f;  // false for NaN and inf
    _fit_mode = static_cast<int>(std::clamp<std::int64_t>(cfg.get_int(SECTION, "fit", 0), 0, 2));
    _push_params();
    std::string path = cfg.get_text(SECTION, "path", "");
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) set_mask(path);
}

void MaskOverlay::draw(Canvas& canvas) const {
    // At opacity 0 (or below, as a file may store it) the mask hides nothing: no pass at all.
    if (!_visible || !_texture || !(_opacity > 0.0f)) return;
    canvas.draw_rect({0, 0, _size.x, _size.y}, COLOR_WHITE, _material.get());
}

}  // namespace vxr
