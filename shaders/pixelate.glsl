// Pixelate: square blocks, "coarse_blocks" across the picture's width at intensity 1; smaller blocks
// below 1 (one pixel, the plain picture, at 0) and coarser above.
uniform float intensity = 1.0;
uniform float coarse_blocks = 16.0;

void main() {
    float k = clamp(intensity, 0.0, 3.0);
    float block_px = max(ITEM_SIZE.x / max(coarse_blocks, 1.0) * k, 1.0);
    vec2 px = UV * ITEM_SIZE;
    vec2 centre = (floor(px / block_px) + 0.5) * block_px;
    COLOR = texture(TEXTURE, centre / ITEM_SIZE) * MODULATE;
}
