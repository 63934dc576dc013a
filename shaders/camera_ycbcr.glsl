// The camera's YCbCr planes to RGB: TEXTURE is the luma plane (one channel), cbcr_tex the chroma plane at
// half size (Cb in red, Cr in green), both sampled at the same UV. The planes come from the camera layer's
// conversion in studio range (luma 16..235, chroma 16..240) with BT.601 weights, the form capture devices
// and the test clips use; the result is full-range RGB, opaque, tinted by the draw colour.
uniform sampler2D cbcr_tex;

void main() {
    float y = (texture(TEXTURE, UV).r - 16.0 / 255.0) * (255.0 / 219.0);
    vec2 c = (texture(cbcr_tex, UV).rg - 128.0 / 255.0) * (255.0 / 224.0);
    vec3 rgb = vec3(y + 1.402 * c.y,
                    y - 0.344136 * c.x - 0.714136 * c.y,
                    y + 1.772 * c.x);
    COLOR = vec4(clamp(rgb, 0.0, 1.0), 1.0) * MODULATE;
}
