// Feedback: a tunnel of echoes drawn from the current frame alone: copies of the picture, each zoomed in
// by "zoom" and turned by "rotation" (radians) more than the one before, fading by "decay" per step.
// Intensity scales the zoom and turn; at 0 every echo lies on the picture itself.
uniform float intensity = 1.0;
uniform float zoom = 0.07;
uniform float rotation = 0.06;
uniform float decay = 0.82;

const int ECHOES = 6;

void main() {
    float k = clamp(intensity, 0.0, 3.0);
    float aspect = ITEM_SIZE.x / max(ITEM_SIZE.y, 1.0);
    vec2 p = (UV - 0.5) * vec2(aspect, 1.0);
    vec4 base = texture(TEXTURE, UV);
    vec4 sum = base;
    float wsum = 1.0;
    float w = 1.0;
    float d = clamp(decay, 0.0, 0.99);
    for (int i = 1; i <= ECHOES; ++i) {
        float fi = float(i);
        float s = 1.0 / (1.0 + zoom * k * fi);
        float a = rotation * k * fi + 0.15 * k * sin(TIME * 0.5) * fi / float(ECHOES);
        mat2 m = mat2(cos(a), sin(a), -sin(a), cos(a));
        vec2 q = m * (p * s);
        vec2 uv = q / vec2(aspect, 1.0) + 0.5;
        w *= d;
        sum += texture(TEXTURE, uv) * w;
        wsum += w;
    }
    vec4 echo = sum / wsum;
    // Keep the picture's own contrast: the echoes add light rather than wash it out.
    vec3 rgb = max(base.rgb, echo.rgb * 1.15);
    COLOR = vec4(mix(base.rgb, rgb, clamp(k, 0.0, 1.0)), base.a) * MODULATE;
}
