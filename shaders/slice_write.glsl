// Slit-scan atlas writer, drawn once a frame into one of the effect stage's two atlas targets.
// The atlas is a ring of `bands` small copies of the whole input, one per tile of a grid of
// ceil(sqrt(bands)) columns (tile k at column k mod cols, row k / cols). Each frame tile `band_index`
// takes the input, shrunk; every other tile is copied from the atlas written the frame before
// (`prev_atlas`). So the tile written d frames ago is band_index - d (mod bands), and the slit-scan effect
// can give strip d (from the top for axis 0, from the left for axis 1) the input of d frames back: whole
// frames are kept because a moment shown in strip d now moves on to strip d + 1 the next frame.
// `prime`: the atlas holds nothing usable yet (just enabled, resized, band count or axis changed), so
// every tile takes the input.
// `axis` is accepted but the ring does not depend on it: only the reader lays the strips along an axis.
uniform sampler2D prev_atlas;
uniform int band_index = 0;
uniform int bands = 32;
uniform int axis = 0;
uniform bool prime = true;

// The smallest column count whose square holds n tiles (exact in integers; sqrt may round up a square).
int ring_cols(int n) {
    int cols = 1;
    for (int c = 1; c <= 16; ++c) {
        cols = c;
        if (c * c >= n) break;
    }
    return cols;
}

void main() {
    int n = clamp(bands, 1, 256);
    int cols = ring_cols(n);
    int rows = (n + cols - 1) / cols;
    vec2 grid = vec2(float(cols), float(rows));
    vec2 cell = min(floor(UV * grid), grid - 1.0);
    int tile = int(cell.y) * cols + int(cell.x);
    if (!prime && tile != clamp(band_index, 0, n - 1)) {
        COLOR = texture(prev_atlas, UV);
        return;
    }
    // One atlas pixel stands for about cols x rows input pixels: a 4 x 4 box of bilinear taps over that
    // footprint keeps a shrunk picture from flickering.
    vec2 local = UV * grid - cell;
    vec2 foot = grid / vec2(textureSize(prev_atlas, 0));
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            vec2 o = (vec2(float(i), float(j)) + 0.5) / 4.0 - 0.5;
            sum += texture(TEXTURE, clamp(local + o * foot, 0.0, 1.0));
        }
    }
    COLOR = sum / 16.0;
}
