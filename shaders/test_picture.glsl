// The start-up test picture: moving colour bars under a sweeping ring, so a viewer can tell at a glance
// that the output world renders, animates and reaches the screen.
uniform float speed = 0.25;

vec3 bar(float x) {
    float i = floor(x * 8.0);
    return vec3(mod(i, 2.0), mod(floor(i / 2.0), 2.0), mod(floor(i / 4.0), 2.0));
}

void main() {
    vec2 uv = UV;
    vec3 c = bar(fract(uv.x + TIME * speed));
    vec2 p = (uv - 0.5) * vec2(ITEM_SIZE.x / max(ITEM_SIZE.y, 1.0), 1.0);
    float r = length(p);
    float ring = smoothstep(0.02, 0.0, abs(r - 0.25 - 0.05 * sin(TIME * 2.0)));
    c = mix(c * 0.8, vec3(1.0), ring);
    COLOR = vec4(c, 1.0) * MODULATE;
}
