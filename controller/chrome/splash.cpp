/*
 * Runs the start-up cover as a small state machine driven by timers. The constructor picks the
 * path: with a clip it waits for either the player's start signal or a timeout, without one it
 * only holds the still. Each path leads to end(), which a press can also reach early, and which
 * starts the fade and the final freeing. Timers decide when a step begins, while process() works
 * out the opacities each frame from the start times those steps record.
 */
#include "controller/chrome/splash.h"

#include <algorithm>

#include "controller/kit/vocab.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image_codec.h"
#include "platform/gfx/texture.h"
#include "platform/media/video_player.h"
#include "platform/os/log.h"
#include "platform/ui/label.h"

namespace vxr {

std::string splash_credit_line(const std::string& web_address) {
    return "BY BRELLWICK   \u00B7   " + web_address;
}

// ---- the clip's player ----------------------------------------------------------------------------------

VideoSplashClip::VideoSplashClip(MainQueue& queue, const Clock& clock, ShaderLibrary& shaders)
    : _player(std::make_unique<VideoPlayer>(queue, clock, VideoPlayerOptions{"Splash", {}, 2, false})),
      _shaders(shaders) {
    _player->set_loop(false);
    _player->set_autoplay(true);
    // Auto-play starts it with the load (audio is never opened).
    _player->loaded.connect([this](VideoPlayer::Token) { started.emit(); });
}

// Defined here because the header only forward-declares VideoPlayer, and unique_ptr needs the
// complete type to delete it.
VideoSplashClip::~VideoSplashClip() = default;

void VideoSplashClip::open(const std::string& path) { _player->open(path); }

void VideoSplashClip::draw(Canvas& canvas, Rect2 rect, float alpha) {
    _player->draw(canvas, _shaders, rect, FitMode::CONTAIN, COLOR_WHITE.with_alpha(alpha));
}

std::shared_ptr<Texture> load_splash_still(const std::string& branding_dir) {
    const std::string path = branding_dir + "/" + SPLASH_STILL_NAME;
    Image img = load_image_file(path);
    if (img.empty()) {
        log_line("splash", "no still picture at %s", path.c_str());
        return nullptr;
    }
    auto tex = std::make_shared<Texture>();
    // A failed upload also gives null, but without a log line.
    if (!tex->upload_image(img, false)) return nullptr;
    tex->set_filter(TextureFilter::NEAREST);
    return tex;
}

// ---- the layer ------------------------------------------------------------------------------------------

Splash::Splash(Timers& timers, SplashOptions o)
    : Control("splash"),
      _timers(timers),
      _still(std::move(o.still)),
      _clip_path(std::move(o.clip_path)),
      _clip(_clip_path.empty() ? nullptr : std::move(o.clip)) {
    // The initialisers above drop a clip that has no path. They test the member _clip_path because
    // the option has already been moved from, so _clip_path must stay declared before _clip.
    set_anchors_preset(Preset::FULL_RECT);
    set_z_index(LAYER);
    set_mouse_filter(MouseFilter::STOP);
    // Any press, finger or mouse button, ends it; the press is taken so nothing beneath reacts.
    on_pointer = [this](const PointerEvent& e) {
        // During the fade end() does nothing, but the press is still taken until the layer is
        // freed.
        if (e.phase == PointerPhase::DOWN) end();
        return true;
    };

    // `top` and `bottom` are distances up from the lower edge: 130 and 84 give a band 46 px high,
    // and the credit's band starts 12 px below it.
    auto line = [this](const std::string& text, int size, Color colour, float top, float bottom) {
        auto* l = make<Label>(text);
        l->set_anchors(0, 1, 1, 1);
        l->set_offsets(0, -top, 0, -bottom);
        l->set_align(HAlign::CENTER, VAlign::CENTER);
        l->set_font_size(size);
        l->set_color(colour);
        l->set_mouse_filter(MouseFilter::IGNORE);
        return l;
    };
    _tagline = line(o.tagline, 34, J6_GREEN, 130, 84);
    _credit = line(o.credit, 16, J6_LABEL, 72, 40);
    _credit->set_glyph_spacing(3);  // the tracked label face

    if (_clip) {
        _phase = Phase::OPENING;
        _set_labels_alpha(0.0f);
        // Connect before opening, in case the player reports at once. _on_started() would then run
        // before the timeout exists and could not cancel it, but the phase check in _on_timeout()
        // makes that late timer do nothing.
        _clip->started.connect([this] { _on_started(); });
        _clip->open(_clip_path);
        _timeout = _timers.after(OPEN_TIMEOUT, [this] { _on_timeout(); }, lifetime_token());
    } else {
        _phase = Phase::HOLD;
        _after(STILL_HOLD, &Splash::end);
    }
}

// _pending holds one step at a time, and end() can cancel only that one. Call this only when the
// previous step has fired or none was set.
void Splash::_after(double wait, void (Splash::*fn)()) {
    _pending = _timers.after(wait, [this, fn] { (this->*fn)(); }, lifetime_token());
}

void Splash::_set_labels_alpha(float a) {
    _tagline->set_opacity(a);
    _credit->set_opacity(a);
}

void Splash::_on_started() {
    if (_phase != Phase::OPENING) return;  // the first report only, and not after the timeout won
    _phase = Phase::PLAYING;
    _timers.cancel(_timeout);
    _pending = _timers.after(
        WORD_AT,
        [this] {
            _labels_from = _timers.now_sec();
            // LABELS_IN cancels out: 0.4 + (3.2 - 2.7 - 0.4 + 1.2) = 1.7 s from here, so the
            // splash ends 4.4 s after the clip started, with the lines fully shown from 3.1 s.
            _after(LABELS_IN + (CLIP_LEN - WORD_AT - LABELS_IN + READ), &Splash::end);
        },
        lifetime_token());
}

void Splash::_on_timeout() {
    if (_phase != Phase::OPENING) return;
    log_line("splash", "clip did not start in %.1f s: %s", OPEN_TIMEOUT, _clip_path.c_str());
    _phase = Phase::STILL;
    // Destroying the player here means no late start can arrive, and _draw() falls back to the
    // still alone.
    _clip.reset();
    _set_labels_alpha(1.0f);
    _after(STILL_HOLD, &Splash::end);
}

void Splash::end() {
    // Guards against a press and a timer both ending it; a second pass would restart the fade and
    // its timer.
    if (_phase == Phase::ENDING) return;
    _phase = Phase::ENDING;
    ++_ends;
    _timers.cancel(_pending);
    _timers.cancel(_timeout);
    _labels_from = -1.0;  // the lines stay as they are while the whole layer fades
    _fade_from = _timers.now_sec();
    _pending = _timers.after(
        FADE,
        [this] {
            log_line("splash", "closed");
            queue_free();
        },
        lifetime_token());
}

// Uses the timers' clock and not the frame delta, so the fades keep step with the timers that
// begin and end them. The lines are at 0.5 after 0.2 s of their 0.4 s; the layer is at 0.5 after
// 0.3 s of its 0.6 s.
void Splash::process(double delta_sec) {
    (void)delta_sec;
    const double now = _timers.now_sec();
    if (_labels_from >= 0.0) {
        float a = static_cast<float>(std::clamp((now - _labels_from) / LABELS_IN, 0.0, 1.0));
        _set_labels_alpha(a);
        if (a >= 1.0f) _labels_from = -1.0;
    }
    if (_fade_from >= 0.0) {
        set_opacity(static_cast<float>(1.0 - std::clamp((now - _fade_from) / FADE, 0.0, 1.0)));
    }
}

// Painted back to front. Until the clip has a frame it draws nothing, so the still shows through;
// the layer's alpha is handed to the clip so that it fades along.
void Splash::_draw(Canvas& canvas) {
    const Rect2 r = local_rect();
    fill_rect(canvas, r, BRAND_DARK);
    if (_still) draw_picture(canvas, _still, r, FitMode::CONTAIN);
    if (_clip) _clip->draw(canvas, r, draw_alpha());
}

}  // namespace vxr
