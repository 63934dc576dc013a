/*
 * Moves received pictures into the texture that the layer shows. JPEG pictures are uploaded into a
 * texture made here, while H.264 ones already sit in the component's texture and are only bound.
 */
#include "controller/link/link_nodes.h"

namespace vxr {

LinkReceiver::LinkReceiver(LinkEnv& env, const std::string& layer_name, const std::string& codec)
    : _env(env), _rx(env.clock(), env.component(), env.texture_factory()), _layer(env.make_layer(layer_name)),
      _texture(std::make_shared<Texture>()) {
    _rx.set_bind_address(env.ports().bind_ip);
    _rx.set_codec(codec);
    _layer->set_visible(false);
    if (_rx.get_codec() == "jpeg") _layer->set_texture(_texture);
}

LinkReceiver::~LinkReceiver() { _rx.stop(); }

void LinkReceiver::process(double delta_sec) {
    _rx.process(delta_sec);
    if (_rx.get_codec() == "h264") {
        LinkPicture p = _rx.get_texture();
        // Name 0 means there is no decoded texture yet, so the layer keeps what it has.
        if (p.gl_name == 0) return;
        if (!_texture || _texture->gl_handle() != p.gl_name) {
            if (std::shared_ptr<Texture> t = _env.external_texture(p.gl_name)) {
                // The component's texture object changes only when the component makes a new one.
                _texture = t;
                _layer->set_texture(_texture);
            }
        }
        return;
    }
    // The serial changes with a new picture; without this check the same one would be uploaded
    // every frame.
    if (_rx.image_serial() == _seen_serial) return;
    _seen_serial = _rx.image_serial();
    _env.upload(*_texture, _rx.image());
}

int LinkNodes::receive_port(const LinkPorts& ports) const {
    if (!peer_rx) return 0;
    if (peer_rx->codec() == "h264") return ports.h264;
    const int bound = peer_rx->source().local_port();
    // An unbound socket has no port of its own, so the configured one is reported.
    return bound > 0 ? bound : ports.video;
}

}  // namespace vxr
