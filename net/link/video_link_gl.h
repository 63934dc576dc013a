#pragma once
// The desktop video-link stand-in as the GL runtime builds it: VideoLinkDesktop with both GL seams
// attached, so that the link sender gets its GPU feed (needed for SRT sending, which has no CPU feed) and
// received H.264 pictures land in the receiver's texture.
// Does: read the send texture by its GL name into RGBA; keep the GlLinkTextures that the receivers' texture
// factory made, and put each picture the stand-in hands out into the one it names. A name this factory did
// not make (or whose texture is gone) is never written to: such a picture is dropped and said once.
// Does not: draw, or own the receivers; NetSender and NetSource hold a VideoLink* to component() and must
// be destroyed before this object.
// Main thread, GL context current: process() (the GPU feed's read-back) and pump_frame() (the upload,
// called by NetSource) both touch GL.
//
//   DesktopVideoLink link = make_desktop_video_link(clock, main_queue);
//   NetSender tx(clock, gl_stream_target, link.component());
//   NetSource rx(clock, link.component(), link.texture_factory());
//   each frame, after drawing: main_queue.drain(); link.process(dt); tx.process(dt); rx.process(dt);
#include <memory>
#include <utility>
#include <vector>

#include "net/link/net_source.h"
#include "net/link/video_link_desktop.h"

namespace vxr {

// The GlLinkTextures made for the stand-in's receivers, by GL name. Holds them weakly: a texture whose
// owner has let it go is forgotten, so a GL name that is later reused never receives a link picture.
class GlLinkTextures {
public:
    std::unique_ptr<ExternalTexture> make(int width, int height);
    // Puts `picture` into the texture called `gl_name` (upload_link_picture); false, and nothing written,
    // when that name is not one of ours or the upload fails.
    bool upload(unsigned gl_name, const Image& picture);
    // The texture called `gl_name` among ours; null when it is not one of them or has gone.
    std::shared_ptr<Texture> find(unsigned gl_name) const;

private:
    std::vector<std::pair<unsigned, std::weak_ptr<Texture>>> _made;
    bool _warned_unknown = false;
};

class DesktopVideoLink {
public:
    DesktopVideoLink() = default;
    // Attaches the GL seams to `link`.
    explicit DesktopVideoLink(std::unique_ptr<VideoLinkDesktop> link);
    DesktopVideoLink(DesktopVideoLink&&) noexcept = default;
    DesktopVideoLink& operator=(DesktopVideoLink&&) noexcept = default;

    VideoLink* component() const { return _link.get(); }  // null only for a default-made one
    VideoLinkDesktop* desktop() const { return _link.get(); }
    // For NetSource: makes the textures the stand-in decodes into.
    ExternalTextureFactory texture_factory() const;
    // The texture a receiver decodes into, by its GL name (null: not one of the stand-in's).
    std::shared_ptr<Texture> texture_named(unsigned gl_name) const { return _textures->find(gl_name); }
    void process(double delta_sec) {
        if (_link) _link->process(delta_sec);
    }

private:
    // Shared with the seams and the texture factories, so either may outlive this object.
    std::shared_ptr<GlLinkTextures> _textures = std::make_shared<GlLinkTextures>();
    std::unique_ptr<VideoLinkDesktop> _link;
};

// The stand-in with its GL seams attached.
DesktopVideoLink make_desktop_video_link(Clock& clock, MainQueue& queue, VideoLinkDesktopOptions options = {});

}  // namespace vxr
