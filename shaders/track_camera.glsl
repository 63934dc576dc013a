// The tracking camera's picture on the deck: undoes the sensor's rotation, mirrors, crops to the
// published buffer area and fills the item without distortion by cropping the long axis. cam_xform is the
// 4x4 texture transform (column by column) from buffer coordinates, y counted from the bottom, to the
// texture's; the result is the draw colour times the camera's texel.
uniform sampler2D cam_tex;
uniform float cam_xform[16];
uniform int cam_rot = 0;
uniform bool cam_mirror = false;
uniform vec4 cam_crop = vec4(0.0, 0.0, 1.0, 1.0);
uniform float cam_fit = 1.0;

void main() {
    vec2 p = vec2(UV.x, 1.0 - UV.y);
    if (cam_fit > 1.0) {
        p.x = (p.x - 0.5) / cam_fit + 0.5;
    } else {
        p.y = (p.y - 0.5) * cam_fit + 0.5;
    }
    // In the upright picture, before the rotation is undone.
    if (cam_mirror) p.x = 1.0 - p.x;
    vec2 b = p;
    if (cam_rot == 90) {
        b = vec2(1.0 - p.y, p.x);
    } else if (cam_rot == 180) {
        b = vec2(1.0 - p.x, 1.0 - p.y);
    } else if (cam_rot == 270) {
        b = vec2(p.y, 1.0 - p.x);
    }
    b = cam_crop.xy + b * cam_crop.zw;
    mat4 m = mat4(cam_xform[0], cam_xform[1], cam_xform[2], cam_xform[3],
                  cam_xform[4], cam_xform[5], cam_xform[6], cam_xform[7],
                  cam_xform[8], cam_xform[9], cam_xform[10], cam_xform[11],
                  cam_xform[12], cam_xform[13], cam_xform[14], cam_xform[15]);
    vec2 st = (m * vec4(b, 0.0, 1.0)).xy;
    COLOR = MODULATE * texture(cam_tex, st);
}
