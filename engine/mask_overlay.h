#pragma once
// MaskOverlay: the image mask. A full-output rectangle laid over the warped output, drawn through the
// `raster_mask` shader with a picture the performer supplies (black hides, white shows), with invert,
// opacity and fit. It works in the projector's frame, after the warp, so a mask painted over a photo of
// the wall stays where it was painted. Shown exactly while it has a picture.
// Does: load the picture (any of the decodable formats, by content), keep its settings in the section
// "raster_mask" of regions.cfg by load-modify-save (every other section survives), a debounced save
// for the opacity slider (one write 1.0 s after the first move of a burst, with the latest values),
// and the pending save written when the owner closes (flush_pending_save, or the destructor).
// Does not: own the output world; its owner calls draw() there after the output warp. Main thread.
//
//   MaskOverlay mask(gfx.shaders(), tree.timers(), data_dir + "/regions.cfg");
//   mask.load_saved();
//   output_world.set_draw([&] { warp.draw(canvas); mask.draw(canvas); });
#include <array>
#include <memory>
#include <string>

#include "platform/gfx/geometry.h"
#include "platform/scene/main_queue.h"
#include "platform/scene/timers.h"

namespace vxr {

class Canvas;
class Material;
class ShaderLibrary;
class Texture;

class MaskOverlay {
public:
    static constexpr std::array<const char*, 3> FIT_NAMES = {"STRETCH", "FIT", "FILL"};
    static constexpr std::array<const char*, 5> IMAGE_EXTS = {"png", "jpg", "jpeg", "webp", "bmp"};
    static constexpr const char* SECTION = "raster_mask";
    static constexpr double SAVE_DELAY_SEC = 1.0;

    MaskOverlay(ShaderLibrary& shaders, Timers& timers, std::string regions_cfg_path);
    ~MaskOverlay();  // writes a pending save
    MaskOverlay(const MaskOverlay&) = delete;
    MaskOverlay& operator=(const MaskOverlay&) = delete;

    // Loads the picture; false, changing nothing, when it is unreadable, empty or too large to upload.
    bool set_mask(const std::string& path);
    void clear_mask();  // no picture, hidden
    void set_invert(bool on);
    void set_opacity(float v);  // clamped to 0..1
    void set_fit(int mode);     // clamped to 0..2
    int cycle_fit();            // the next fit mode, returned
    const char* fit_name() const { return FIT_NAMES[static_cast<size_t>(_fit_mode)]; }

    const std::string& mask_path() const { return _mask_path; }
    bool invert() const { return _invert; }
    float opacity() const { return _opacity; }
    int fit_mode() const { return _fit_mode; }
    bool visible() const { return _visible; }

    // Writes the section into regions.cfg, keeping every other section. Refuses (false, a log line)
    // when regions.cfg exists but cannot be read or does not parse, so the drawn regions in it are never
    // replaced by this one section; a missing file is started afresh.
    bool save();
    void save_debounced();
    bool save_pending() const { return _save_pending; }
    // Runs a pending debounced save now (pause, close).
    void flush_pending_save();
    // Restores the section; nothing when regions.cfg cannot be read. A stored opacity is taken unclamped,
    // unless it is not finite as a float, which reads as missing (1.0).
    void load_saved();

    // The output size the rectangle covers (default 1920x1080).
    void set_size(Vec2 size) { _size = size; }
    Vec2 size() const { return _size; }
    // Nothing while it hides nothing (no picture, or opacity 0): the output costs no mask pass then.
    void draw(Canvas& canvas) const;

    const std::shared_ptr<Material>& material() const { return _material; }
    const std::shared_ptr<Texture>& mask_texture() const { return _texture; }
    const std::string& regions_cfg_path() const { return _cfg_path; }

private:
    void _push_params();

    Timers& _timers;
    std::string _cfg_path;
    std::shared_ptr<Material> _material;
    std::shared_ptr<Texture> _texture;
    std::string _mask_path;
    bool _invert = false;
    float _opacity = 1.0f;
    int _fit_mode = 0;
    bool _visible = false;
    bool _save_pending = false;
    TimerId _save_timer = 0;
    Vec2 _size{1920, 1080};
    Lifetime _alive;
};

}  // namespace vxr
