// Kaleidoscope: the picture folded into "segments" mirrored wedges round the centre, turning slowly.
// Intensity blends from the plain picture (0) to the full fold (1); above 1 it turns faster.
uniform float intensity = 1.0;
uniform float segments = 6.0;

const float PI = 3.14159265;

void main() {
    float k = clamp(intensity, 0.0, 3.0);
    vec4 plain = texture(TEXTURE, UV);
    float aspect = ITEM_SIZE.x / max(ITEM_SIZE.y, 1.0);
    vec2 p = (UV - 0.5) * vec2(aspect, 1.0);
    float r = length(p);
    float n = max(floor(segments + 0.5), 2.0);
    float wedge = PI / n;
    float ang = atan(p.y, p.x) + TIME * 0.08 * max(k, 1.0);
    ang = mod(ang, 2.0 * wedge);
    ang = abs(ang - wedge);
    vec2 q = vec2(cos(ang), sin(ang)) * r;
    vec2 uv = q / vec2(aspect, 1.0) + 0.5;
    uv = 1.0 - abs(1.0 - 2.0 * fract(uv * 0.5)) ;  // mirror outside the picture instead of clamping
    vec4 folded = texture(TEXTURE, uv);
    COLOR = mix(plain, folded, clamp(k, 0.0, 1.0)) * MODULATE;
}
