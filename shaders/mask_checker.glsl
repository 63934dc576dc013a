// Checkerboard on a region's bare warp: `cells` squares per axis over the mesh's unit square, white and
// black, so square cells on the object mean the warp fits it. The region's own picture is not read.
uniform vec2 cells = vec2(8.0, 8.0);

void main() {
    vec2 c = floor(clamp(UV, 0.0, 0.9999) * max(cells, vec2(1.0)));
    float on = 1.0 - mod(c.x + c.y, 2.0);
    COLOR = vec4(vec3(on), 1.0) * MODULATE;
}
