// Video frames: TEXTURE holds the luma plane; tex_u / tex_v the chroma planes (or tex_u the interleaved
// UV plane of nv12 in its red and green). kr and kb pick the matrix (BT.601: 0.299, 0.114; BT.709:
// 0.2126, 0.0722); limited range maps luma 16..235 and chroma 16..240 onto the full scale.
uniform sampler2D tex_u;
uniform sampler2D tex_v;
uniform bool nv12 = false;
uniform bool full_range = false;
uniform float kr = 0.299;
uniform float kb = 0.114;

void main() {
    float y = texture(TEXTURE, UV).r;
    vec2 c = nv12 ? texture(tex_u, UV).rg : vec2(texture(tex_u, UV).r, texture(tex_v, UV).r);
    if (full_range) {
        c -= vec2(128.0 / 255.0);
    } else {
        y = (y - 16.0 / 255.0) * (255.0 / 219.0);
        c = (c - vec2(128.0 / 255.0)) * (255.0 / 224.0);
    }
    float kg = 1.0 - kr - kb;
    float r = y + 2.0 * (1.0 - kr) * c.y;
    float b = y + 2.0 * (1.0 - kb) * c.x;
    float g = (y - kr * r - kb * b) / kg;
    COLOR = vec4(clamp(vec3(r, g, b), 0.0, 1.0), 1.0) * MODULATE;
}
