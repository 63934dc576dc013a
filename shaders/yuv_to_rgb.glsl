// Video frames: TEXTURE holds the luma plane; tex_u / tex_v the chroma planes, each at its own size (or, built
// with NV12 defined, tex_u the interleaved UV plane in its red and green). kr and kb pick the matrix
// (BT.601: 0.299, 0.114; BT.709: 0.2126, 0.0722). Samples are taken as code values of `bits` bits: limited range maps luma
// 16..235 and chroma 16..240 (times 2^(bits - 8)) onto the full scale, full range spans 0..2^bits - 1.
// Built with BITS above 8, every plane holds 16-bit little-endian samples, the low byte in red and the high in
// green. The layout is fixed per build (the player picks the variant), so each pixel samples only its planes.
#ifndef BITS
#define BITS 8
#endif
uniform sampler2D tex_u;
uniform sampler2D tex_v;
uniform bool full_range = false;
uniform float kr = 0.299;
uniform float kb = 0.114;

// A 16-bit sample's code value. Joining the bytes is linear, so the texture unit's filtering of each byte
// adds up to the filtered sample.
float code16(sampler2D t) { return dot(texture(t, UV).rg, vec2(255.0, 65280.0)); }

void main() {
    const int bits = BITS;
#if BITS > 8
    float y = code16(TEXTURE);
    vec2 c = vec2(code16(tex_u), code16(tex_v));
#elif defined(NV12)
    float y = texture(TEXTURE, UV).r * 255.0;
    vec2 c = texture(tex_u, UV).rg * 255.0;
#else
    float y = texture(TEXTURE, UV).r * 255.0;
    vec2 c = vec2(texture(tex_u, UV).r, texture(tex_v, UV).r) * 255.0;
#endif
    float q = exp2(float(bits - 8));  // codes per 8-bit step
    if (full_range) {
        float top = 256.0 * q - 1.0;
        y /= top;
        c = (c - vec2(128.0 * q)) / top;
    } else {
        y = (y - 16.0 * q) / (219.0 * q);
        c = (c - vec2(128.0 * q)) / (224.0 * q);
    }
    float kg = 1.0 - kr - kb;
    float r = y + 2.0 * (1.0 - kr) * c.y;
    float b = y + 2.0 * (1.0 - kb) * c.x;
    float g = (y - kr * r - kb * b) / kg;
    COLOR = vec4(clamp(vec3(r, g, b), 0.0, 1.0), 1.0) * MODULATE;
}
